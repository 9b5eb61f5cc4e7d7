#pragma once

#include <chrono>

#include "platform/OpenWithChooser.h"

// The desktop portal's application chooser: OpenURI.OpenFile on the session bus with
// the option ask = true, given an open read-only descriptor of the file. The call
// is sent without waiting for its answer; the portal shows its chooser on its own.
// No portal on the bus (or no session bus) gives false.
class PortalOpenWithChooser : public OpenWithChooser
{
public:
    // How long the bus may take to say whether the portal is there.
    explicit PortalOpenWithChooser(std::chrono::milliseconds busTimeout = std::chrono::milliseconds(2000));
    bool openWith(const QString &localFile) override;

private:
    std::chrono::milliseconds m_busTimeout;
};
