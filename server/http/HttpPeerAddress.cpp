/*
 * Turns socket addresses and X-Forwarded-For values into address text. PeerAddress writes a peer's
 * IP, and PeerAddressGroup writes the key it is counted under. ForwardedClientAddress parses the
 * proxy's last entry and rewrites it through PeerAddress, so both sources read alike.
 */
#include "server/http/HttpPeerAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace {

// Bytes of an IPv6 address that name its /64 network.
constexpr std::size_t kNetworkBytes = 8;

}  // namespace

std::string PeerAddress(const sockaddr_storage& address)
{
    // The buffer starts zeroed, so an address of another family returns an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        // An IPv4-mapped address (::ffff:a.b.c.d) holds its IPv4 part in the last four bytes,
        // which are written as plain IPv4.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

std::string PeerAddressGroup(const sockaddr_storage& address)
{
    if (address.ss_family != AF_INET6)
        return PeerAddress(address);
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
        return PeerAddress(address);
    // Only the first eight bytes are kept and the rest are zero, so 2001:db8:1:2:3:4:5:6 becomes
    // 2001:db8:1:2::/64.
    in6_addr network{};
    std::memcpy(network.s6_addr, v6->sin6_addr.s6_addr, kNetworkBytes);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &network, text, sizeof text);
    return std::string(text) + "/64";
}

std::string ForwardedClientAddress(const std::string& forwardedFor)
{
    const std::size_t comma = forwardedFor.rfind(',');
    std::string last = forwardedFor.substr(comma == std::string::npos ? 0 : comma + 1);
    const std::size_t start = last.find_first_not_of(" \t");
    const std::size_t end = last.find_last_not_of(" \t");
    last = start == std::string::npos ? std::string() : last.substr(start, end - start + 1);
    sockaddr_storage address{};
    if (inet_pton(AF_INET, last.c_str(), &reinterpret_cast<sockaddr_in*>(&address)->sin_addr) == 1)
        address.ss_family = AF_INET;
    else if (inet_pton(AF_INET6, last.c_str(), &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr) == 1)
        address.ss_family = AF_INET6;
    else
        return {};
    return PeerAddress(address);
}
