#pragma once
// kestralombardine-server's command line.
#include <string>
#include <vector>

#include "server/hall.h"
#include "server/http_server.h"

namespace kl::server {

struct ServerOptions {
  std::string dataDir;   // --data: the SQLite file's folder
  std::string database;  // --database: a postgresql:// address
  std::string removeId;  // --remove: take an entry down and stop
  HttpSettings http;
  HallSettings hall;
  int connections = 16;  // to the database
  bool help = false, version = false;
  std::string error;  // what is wrong with the command line
};

ServerOptions parseServerOptions(const std::vector<std::string>& args);
std::string serverUsage();

}  // namespace kl::server
