#pragma once
// The desktop's browser through xdg-open. The address goes to the program as one argument
// of an argument vector (never through a shell), with standard input from /dev/null and
// standard output sent to standard error, so the child can neither read the driver's script
// nor write into its replies. The child is reaped in the background; Open never waits.
#include <string>

#include "platform/browser/Browser.h"

namespace platform {

class DesktopBrowser : public Browser {
public:
    /// `program` is looked up on PATH unless it contains a slash.
    explicit DesktopBrowser(std::string program = "xdg-open") : program_(std::move(program)) {}

protected:
    bool Launch(const std::string& url) override;

private:
    std::string program_;
};

}  // namespace platform
