#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Packet.h"

// One question to a fixture, asked until it is answered: the request is built
// afresh for every try, a try whose exchange fails or whose reply does not read is
// followed by the next, and no try starts once goOn() says no. Runs on the caller's
// thread and blocks it for the exchanges.
class RDM_FirmwareQuery
{
public:
    // build(frame) fills the request; read(reply) gives the answer, or an empty one
    // (an empty optional) when the reply does not hold it. The first answer, or an
    // empty one after the last try.
    template <class Build, class Read>
    static auto ask(RDM_Communication *transport, int tries, const std::function<bool()> &goOn, Build build, Read read)
        -> std::invoke_result_t<Read, const RDM_Packet &>
    {
        for (int t = 0; t < tries && goOn(); ++t) {
            RDM_Packet frame;
            build(frame);
            if (transport->send_And_Receive_RDM_Message(frame) != 0)
                continue;
            if (auto answer = read(std::as_const(frame)))
                return answer;
        }
        return {};
    }
};
