// Keeps the GL driver libraries loaded until the process ends. The drivers keep a few small
// allocations for their whole life; when SDL unloads them at exit those allocations lose
// their owner and the leak checker reports them under "<unknown module>", which no
// suppression can name. Pinned, they stay reachable (or at least named: lsan-gl.supp).
#include <dlfcn.h>

namespace {

const bool kPinned = [] {
    const char* libraries[] = {
        "libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
    };
    for (const char* lib : libraries) dlopen(lib, RTLD_LAZY | RTLD_NODELETE);  // absent ones are fine
    return true;
}();

}  // namespace
