// bench_http_server: serves one fixed answer of a given size on every path,
// for the HTTP benchmarks. Usage: bench_http_server PORT SIZE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/http/server/server.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT SIZE\n", argv[0]);
    return 2;
  }
  std::string body(static_cast<size_t>(std::atol(argv[2])), 'x');
  tavrelin::http::Server server(
      std::string(":") + argv[1],
      [&body](tavrelin::http::ResponseWriter& w, tavrelin::http::Request&) {
        w.header().Set("Content-Type", "text/plain");
        w.Write(body);
      });
  tavrelin::Error err = server.ListenAndServe();
  std::fprintf(stderr, "%s\n", err.text().c_str());
  return 1;
}
