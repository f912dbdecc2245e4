#pragma once
// The one registry: each component type declares its fields and operations once, in a
// static Describe(TypeInfo<T>&). That declaration serves scene loading, template copies,
// delayed calls by name, UI button bindings and the driver's get/set/call.
#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

class Component;
class GameObject;
struct TypeDesc;
class TypeRegistry;
template <class T> Component* FindComponentOf(const GameObject& o, int n);  // GameObject.h
void SetBase(TypeDesc& d, std::type_index base);  ///< links to the registered base, if any
TypeRegistry& Types();

/// What a field or an argument holds; drives JSON conversion and checks.
struct FieldType {
    enum class Kind : std::uint8_t { Bool, Int, Float, String, Vec2, Vec3, Color, Object, Component, Enum, Asset, List };
    Kind kind = Kind::Int;
    std::type_index component = typeid(void);            ///< Component: the referenced class (void = any)
    const std::vector<std::string>* enumNames = nullptr;  ///< Enum: names by number
    const char* assetKind = "";                           ///< Asset: "template", "clip", "sprite", ...
    std::shared_ptr<FieldType> element;                   ///< List: element type
    /// Component: the n-th component on `o` that is the referenced class (or derives from it).
    Component* (*findComponent)(const GameObject& o, int n) = nullptr;

    static FieldType Of(Kind k) {
        FieldType t;
        t.kind = k;
        return t;
    }
    std::string Describe() const;  ///< "an integer", "a list of object references", ...
};

/// Converts `in` to what `type` holds (int→float widening, enum names→numbers, ...).
/// References are not resolved here: an Object/Component value must already hold a handle.
bool Coerce(const FieldType& type, const Value& in, Value& out, std::string& error);

struct FieldDesc {
    std::string name;
    FieldType type;
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&)> set;  ///< empty for read-only fields
    bool copied = true;  ///< copied into spawned copies (plain data fields); computed properties are not
};

struct OpDesc {
    std::string name;
    std::vector<FieldType> params;
    bool returns = false;
    FieldType result;
    std::function<Value(Component&, const std::vector<Value>&)> invoke;  ///< args already coerced
};

/// Which per-frame hooks a component type overrides: the frame loop visits only those.
enum HookBits : std::uint32_t { kHookPhysicsStep = 1u, kHookUpdate = 2u, kHookLateUpdate = 4u };

struct TypeDesc {
    std::string name;
    std::uint32_t hooks = kHookPhysicsStep | kHookUpdate | kHookLateUpdate;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldDesc> fields;
    std::vector<OpDesc> ops;
    const TypeDesc* base = nullptr;

    /// The first field of that name; looked up by name each frame by code that talks to
    /// another module's class, through an index rebuilt whenever `fields` has grown.
    const FieldDesc* FindField(std::string_view n) const;
    const OpDesc* FindOp(std::string_view n) const;
    bool IsA(std::type_index t) const;  ///< this type or one of its registered bases

private:
    mutable std::unordered_map<std::string_view, std::size_t> fieldIndex_;  ///< name -> first index
    mutable std::size_t indexedFields_ = 0;  ///< fields.size() when the index was built
    mutable const FieldDesc* indexedData_ = nullptr;  ///< fields.data() then (names move with it)
};

// ---- enum names -------------------------------------------------------------------------

template <class E>
struct EnumNames {
    static inline std::vector<std::string> names;
};
/// Declare the names of an enum's values 0..n-1, once, before types that use it register.
template <class E>
void DescribeEnum(std::vector<std::string> names) { EnumNames<E>::names = std::move(names); }

// ---- assets by name ------------------------------------------------------------------------

/// A template (prefab) named in data; spawned with World::Spawn.
struct TemplateRef {
    static constexpr const char* kAssetKind = "template";
    std::string name;
    bool operator==(const TemplateRef&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

template <class X, class = void>
struct IsAsset : std::false_type {};
template <class X>
struct IsAsset<X, std::void_t<decltype(X::kAssetKind), decltype(X::name)>> : std::true_type {};

// ---- C++ type ↔ Value ------------------------------------------------------------------------

template <class X, class = void>
struct FieldTraits;

template <> struct FieldTraits<bool> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Bool); }
    static Value To(bool x) { return Value::Bool(x); }
    static bool From(const Value& v) { return v.b; }
};
template <> struct FieldTraits<int> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Int); }
    static Value To(int x) { return Value::Int(x); }
    static int From(const Value& v) { return int(v.i); }
};
template <> struct FieldTraits<float> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Float); }
    static Value To(float x) { return Value::Float(x); }
    static float From(const Value& v) { return float(v.f); }
};
template <> struct FieldTraits<std::string> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::String); }
    static Value To(const std::string& x) { return Value::String(x); }
    static std::string From(const Value& v) { return v.s; }
};
template <> struct FieldTraits<Vec2> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Vec2); }
    static Value To(Vec2 x) { return Value::Vector2(x); }
    static Vec2 From(const Value& v) { return {v.v.x, v.v.y}; }
};
template <> struct FieldTraits<Vec3> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Vec3); }
    static Value To(Vec3 x) { return Value::Vector3(x); }
    static Vec3 From(const Value& v) { return v.v; }
};
/// Rotations travel as Euler angles in degrees.
template <> struct FieldTraits<Quat> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Vec3); }
    static Value To(Quat q) { return Value::Vector3(q.eulerAngles()); }
    static Quat From(const Value& v) { return Quat::Euler(v.v); }
};
template <> struct FieldTraits<Color> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Color); }
    static Value To(Color x) { return Value::Colour(x); }
    static Color From(const Value& v) { return v.c; }
};
template <> struct FieldTraits<ObjectRef> {
    static FieldType Type() { return FieldType::Of(FieldType::Kind::Object); }
    static Value To(const ObjectRef& x) { return Value::Object(x ? x.handle() : Handle{}); }
    static ObjectRef From(const Value& v) { return ObjectRef(v.ref); }
};
template <class T> struct FieldTraits<Ref<T>> {
    static FieldType Type() {
        FieldType t = FieldType::Of(FieldType::Kind::Component);
        t.component = typeid(T);
        t.findComponent = &FindComponentOf<T>;
        return t;
    }
    static Value To(const Ref<T>& x) { return Value::ComponentRef(x ? x.handle() : Handle{}); }
    static Ref<T> From(const Value& v) { return Ref<T>(v.ref); }
};
template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static FieldType Type() {
        FieldType t = FieldType::Of(FieldType::Kind::Enum);
        t.enumNames = &EnumNames<E>::names;
        return t;
    }
    static Value To(E x) { return Value::Int(std::int64_t(x)); }
    static E From(const Value& v) { return E(v.i); }
};
template <class A> struct FieldTraits<A, std::enable_if_t<IsAsset<A>::value>> {
    static FieldType Type() {
        FieldType t = FieldType::Of(FieldType::Kind::Asset);
        t.assetKind = A::kAssetKind;
        return t;
    }
    static Value To(const A& x) { return Value::String(x.name); }
    static A From(const Value& v) { A a; a.name = v.s; return a; }
};
template <class X> struct FieldTraits<std::vector<X>> {
    static FieldType Type() {
        FieldType t = FieldType::Of(FieldType::Kind::List);
        t.element = std::make_shared<FieldType>(FieldTraits<X>::Type());
        return t;
    }
    static Value To(const std::vector<X>& xs) {
        std::vector<Value> out;
        out.reserve(xs.size());
        for (const auto& x : xs) out.push_back(FieldTraits<X>::To(x));
        return Value::List(std::move(out));
    }
    static std::vector<X> From(const Value& v) {
        std::vector<X> out;
        out.reserve(v.list.size());
        for (const auto& e : v.list) out.push_back(FieldTraits<X>::From(e));
        return out;
    }
};

// ---- the builder that Describe functions fill ---------------------------------------------------

template <class T>
class TypeInfo {
public:
    explicit TypeInfo(TypeDesc& d) : desc_(d) {}

    /// A plain data field: loaded from data, copied into spawned copies, hashed, driver get/set.
    template <class M>
    TypeInfo& Field(std::string name, M T::*member) {
        using X = std::remove_cv_t<M>;
        assert(!desc_.FindField(name) && "field declared twice");
        desc_.fields.push_back({std::move(name), FieldTraits<X>::Type(),
                                [member](const Component& c) { return FieldTraits<X>::To(static_cast<const T&>(c).*member); },
                                [member](Component& c, const Value& v) { static_cast<T&>(c).*member = FieldTraits<X>::From(v); },
                                true});
        return *this;
    }

    /// A computed field: getter (const T&) -> X and optional setter (T&, X). Not copied.
    template <class G, class S = std::nullptr_t>
    TypeInfo& Property(std::string name, G getter, S setter = nullptr) {
        using X = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
        FieldDesc f{std::move(name), FieldTraits<X>::Type(),
                    [getter](const Component& c) { return FieldTraits<X>::To(getter(static_cast<const T&>(c))); },
                    {}, false};
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            f.set = [setter](Component& c, const Value& v) { setter(static_cast<T&>(c), FieldTraits<X>::From(v)); };
        desc_.fields.push_back(std::move(f));
        return *this;
    }

    /// An operation callable by name (delayed calls, buttons, the driver).
    template <class R, class... A>
    TypeInfo& Op(std::string name, R (T::*method)(A...)) {
        return AddOp<R, A...>(std::move(name), [method](T& t, auto&&... a) -> R { return (t.*method)(std::forward<decltype(a)>(a)...); });
    }
    template <class R, class... A>
    TypeInfo& Op(std::string name, R (T::*method)(A...) const) {
        return AddOp<R, A...>(std::move(name), [method](T& t, auto&&... a) -> R { return (t.*method)(std::forward<decltype(a)>(a)...); });
    }

    /// Pulls in a registered base class's fields and operations (call first).
    template <class B>
    TypeInfo& Base() {
        TypeInfo<B> sub(desc_);
        B::Describe(sub);
        SetBase(desc_, typeid(B));
        return *this;
    }

private:
    template <class R, class... A, class F>
    TypeInfo& AddOp(std::string name, F call) {
        assert(!desc_.FindOp(name) && "operation declared twice");
        OpDesc op;
        op.name = std::move(name);
        (op.params.push_back(FieldTraits<std::remove_cvref_t<A>>::Type()), ...);
        if constexpr (!std::is_void_v<R>) {
            op.returns = true;
            op.result = FieldTraits<std::remove_cvref_t<R>>::Type();
        }
        op.invoke = [call](Component& c, const std::vector<Value>& args) -> Value {
            return Invoke<R, A...>(call, static_cast<T&>(c), args, std::index_sequence_for<A...>{});
        };
        desc_.ops.push_back(std::move(op));
        return *this;
    }
    template <class R, class... A, class F, std::size_t... I>
    static Value Invoke(const F& call, T& t, const std::vector<Value>& args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            call(t, FieldTraits<std::remove_cvref_t<A>>::From(args[I])...);
            return Value::None();
        } else {
            return FieldTraits<std::remove_cvref_t<R>>::To(call(t, FieldTraits<std::remove_cvref_t<A>>::From(args[I])...));
        }
    }

    TypeDesc& desc_;
};

/// Every component type, by name and by C++ type. Types register once, at start-up,
/// from one registration function per module.
class TypeRegistry {
public:
    template <class T>
    TypeDesc& Register(std::string name) {
        auto d = std::make_unique<TypeDesc>();
        d->name = std::move(name);
        d->type = typeid(T);
        d->create = [] { return std::unique_ptr<Component>(new T()); };
        // A hook T does not override has the base's member-pointer type.
        d->hooks = 0;
        if constexpr (!std::is_same_v<decltype(&T::PhysicsStep), void (Component::*)()>) d->hooks |= kHookPhysicsStep;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) d->hooks |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) d->hooks |= kHookLateUpdate;
        TypeInfo<T> info(*d);
        T::Describe(info);
        return Add(std::move(d));
    }
    const TypeDesc* Find(std::string_view name) const;
    const TypeDesc* Find(std::type_index t) const;
    template <class T>
    const TypeDesc* Find() const { return Find(std::type_index(typeid(T))); }
    std::vector<const TypeDesc*> All() const;

private:
    TypeDesc& Add(std::unique_ptr<TypeDesc> d);
    std::map<std::string, std::unique_ptr<TypeDesc>, std::less<>> byName_;
    std::map<std::type_index, TypeDesc*> byType_;
};

TypeRegistry& Types();

}  // namespace engine
