#pragma once
// A browser for tests: it checks and records addresses like the real one and opens nothing.
#include "platform/browser/Browser.h"

namespace platform {

class RecordingBrowser : public Browser {
public:
    int launches = 0;  ///< accepted addresses that would have gone to the desktop

protected:
    bool Launch(const std::string&) override {
        ++launches;
        return true;
    }
};

}  // namespace platform
