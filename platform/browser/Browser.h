#pragma once
// Opening a web page in the player's browser. Only http:// and https:// addresses are
// accepted: anything else (file:, javascript:, a bare word, control characters, spaces) is
// refused and logged, so nothing that reaches Open can make the desktop run or read
// something local. Every accepted address is recorded, opened or not (the driver's `browser`).
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Browser {
public:
    virtual ~Browser() = default;
    /// Asks the desktop to show `url`. False when the address is refused or the desktop
    /// could not be asked; the address is recorded in either case once it is accepted.
    bool Open(const std::string& url);
    /// Every accepted address since launch, oldest first.
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    /// Hands an accepted address to the desktop.
    virtual bool Launch(const std::string& url) = 0;

private:
    std::vector<std::string> opened_;
};

/// Why `url` is not a web address we open; empty when it is one.
std::string WhyNotWebAddress(std::string_view url);

/// The browser the game uses: the one set with SetBrowser, else the desktop's.
Browser& TheBrowser();
/// Replaces the game's browser (tests); null goes back to the desktop's.
void SetBrowser(Browser* b);

}  // namespace platform
