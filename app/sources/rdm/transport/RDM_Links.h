#pragma once

#include <atomic>

#include "rdm/transport/Fixture_ConnectionType.h"

class RDM_Communication;

// The two links a worker talks over, as each worker holds them: the cable's and the
// Art-Net transport (either may be missing), the transport for a fixture's connection
// type, and the worker's own abort flag per link. Also the one test of whether a page
// or popup wants RDM running.
class RDM_Links
{
public:
    enum Link { Cable = 0, Ethernet = 1 };

    RDM_Links(RDM_Communication *usb, RDM_Communication *artNet) : m_usb(usb), m_artNet(artNet) {}
    RDM_Links(const RDM_Links &) = delete;
    RDM_Links &operator=(const RDM_Links &) = delete;

    RDM_Communication *usb() const { return m_usb; }
    RDM_Communication *artNet() const { return m_artNet; }
    // The cable's transport for USB_CABLE, the Art-Net one for ETHERNET and
    // ETHERNET_ARTNET, nullptr for any other value.
    RDM_Communication *transportFor(int connectionType) const { return transportFor(connectionType, m_usb, m_artNet); }
    // The same choice for the jobs that hold the two transports themselves.
    static RDM_Communication *transportFor(int connectionType, RDM_Communication *usb, RDM_Communication *artNet)
    {
        if (isCableConnection(connectionType))
            return usb;
        if (isEthernetConnection(connectionType))
            return artNet;
        return nullptr;
    }

    std::atomic<bool> &abortFlag(Link link) { return m_abort[link]; }
    const std::atomic<bool> &abortFlag(Link link) const { return m_abort[link]; }
    std::atomic<bool> &abortFlag(bool isUSB) { return m_abort[isUSB ? Cable : Ethernet]; }
    void setAllAborted(bool on)
    {
        m_abort[Cable].store(on);
        m_abort[Ethernet].store(on);
    }

    // The pages that work with fixtures over RDM: the RDM page, settings templates and
    // stand-alone shows.
    static bool isRdmPage(int page);
    // Those pages, or the connection settings popup over any page.
    static bool isRdmPageOrPopup(int page, int popup);

private:
    RDM_Communication *const m_usb;
    RDM_Communication *const m_artNet;
    std::atomic<bool> m_abort[2] = {false, false};
};
