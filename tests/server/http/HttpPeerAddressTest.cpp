/*
 * Checks how a socket address becomes the text that requests see and the group that the
 * per-address cap counts. Also checks how the client address is taken from a forwarded-for header
 * value. Address builds the socket addresses from text.
 */
#include "server/http/HttpPeerAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>

namespace {

// Any colon makes the text IPv6. Text that inet_pton cannot read fails the test, yet the zeroed
// address of that family is still returned; the port stays zero.
sockaddr_storage Address(const char* text)
{
    sockaddr_storage address{};
    if (std::strchr(text, ':')) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        EXPECT_EQ(inet_pton(AF_INET6, text, &v6->sin6_addr), 1) << text;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        EXPECT_EQ(inet_pton(AF_INET, text, &v4->sin_addr), 1) << text;
    }
    return address;
}

TEST(HttpPeerAddress, IPv4IsCountedWholeAndIPv6ByItsSlash64)
{
    struct Case {
        const char* what;
        const char* address;
        const char* shown;    // what requests see
        const char* counted;  // the group the per-address cap counts
    };
    // A mapped address shows and counts as plain IPv4. Other IPv6 addresses are grouped by their
    // first 64 bits, so 2001:db8:1:2::1 and 2001:db8:1:2:aaaa:… share a group, while
    // 2001:db8:1:3::1 falls in the next one.
    const Case cases[] = {
        {"IPv4", "192.0.2.17", "192.0.2.17", "192.0.2.17"},
        {"IPv4 mapped into IPv6", "::ffff:192.0.2.17", "192.0.2.17", "192.0.2.17"},
        {"IPv6", "2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2:aaaa:bbbb:cccc:dddd",
         "2001:db8:1:2::/64"},
        {"IPv6 of the same /64", "2001:db8:1:2::1", "2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"IPv6 of the next /64", "2001:db8:1:3::1", "2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"IPv6 loopback", "::1", "::1", "::/64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sockaddr_storage address = Address(c.address);
        EXPECT_EQ(PeerAddress(address), c.shown);
        EXPECT_EQ(PeerAddressGroup(address), c.counted);
    }
}

TEST(HttpPeerAddress, AProxysForwardedClientIsTheLastEntryWhenItIsAnAddress)
{
    struct Case {
        const char* what;
        const char* forwardedFor;
        const char* client;  // empty: none named
    };
    // Only the last comma-separated entry counts, trimmed of spaces and tabs. When it is not a
    // bare address (a name, an address with a port, or "unknown"), no client is named, even if an
    // earlier entry is an address.
    const Case cases[] = {
        {"one IPv4 address", "198.51.100.7", "198.51.100.7"},
        {"one IPv6 address", "2001:db8::7", "2001:db8::7"},
        {"IPv4 mapped into IPv6", "::ffff:198.51.100.7", "198.51.100.7"},
        {"the proxy's entry after one the client made up", "10.0.0.1, 198.51.100.7", "198.51.100.7"},
        {"blanks around it", " 198.51.100.7 \t", "198.51.100.7"},
        {"empty", "", ""},
        {"a name", "client.example", ""},
        {"an address with its port", "198.51.100.7:5000", ""},
        {"an address the client made up after the proxy's", "198.51.100.7, evil", ""},
        {"unknown", "unknown", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ForwardedClientAddress(c.forwardedFor), c.client);
    }
}

}  // namespace
