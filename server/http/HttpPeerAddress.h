#pragma once
// The address a connection comes from, as requests see it, and the group it
// is counted in against the per-address cap: an IPv4 address whole (also
// when it comes as an IPv4-mapped IPv6 address), an IPv6 address by its /64
// network, which one machine or one customer usually holds whole. Behind a
// reverse proxy of ours, a request's client is the one the proxy names.

#include <string>
#include <sys/socket.h>

// The peer's IP address as text; an IPv4 address reached over IPv6 as plain IPv4.
std::string PeerAddress(const sockaddr_storage& address);
// "a.b.c.d" for IPv4, "x:x:x:x::/64" for IPv6; empty for another family.
std::string PeerAddressGroup(const sockaddr_storage& address);

// The client a reverse proxy names in an X-Forwarded-For value: its last
// entry, the one our proxy added, as PeerAddress writes it; empty when that
// is no IP address.
std::string ForwardedClientAddress(const std::string& forwardedFor);
