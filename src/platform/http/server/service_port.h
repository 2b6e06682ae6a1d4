// Service ports: the TCP port of a service name such as "http", from the
// system's table (on Linux /etc/services, read here so that a static
// program needs no name-service module).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelin::http {

// TcpServicePort gives the port the system lists for the TCP service
// `name`, or none.
std::optional<uint16_t> TcpServicePort(const std::string& name);

// TcpServicePortIn looks `name` up in the text of a services file: lines of
// "name port/protocol aliases...", with "#" starting a comment. The first
// TCP line that has `name` as its name or an alias wins.
std::optional<uint16_t> TcpServicePortIn(std::string_view services, std::string_view name);

}  // namespace tavrelin::http
