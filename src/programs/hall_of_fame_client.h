#pragma once
// The terminal's side of a shared hall of fame: sending a replay to a server
// (--submit) and showing its boards (--scores --server). Whatever the server
// answers is checked before a word of it is shown, and shown without a
// control byte; nothing on this machine is changed.
#include <string>
#include <string_view>
#include <vector>

#include "programs/http_client.h"

namespace kl {

// What a command prints: lines for standard output and for standard error
// (each said by the program's name), and the exit status.
struct ClientOutcome {
  int status = 0;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

// The server's answer to a submission, in one or two lines: the game's rank
// and its entry's address, or why it was refused. `server` is the address
// the replay went to, `sent` how to name the file sent.
ClientOutcome submissionOutcome(const HttpAnswer& answer, std::string_view server,
                                std::string_view sent, bool utf8);

// The two boards as answered to GET /api/scores: the richest and the fastest.
ClientOutcome boardsOutcome(const HttpAnswer& richest, const HttpAnswer& fastest,
                            std::string_view server, bool utf8);

// How many entries of each board --scores --server shows.
inline constexpr int kBoardShown = 10;

// --submit [FILE]: the file, else the newest replay of the data folder's
// replays/, sent to the server; the exit status.
int submitCommand(const std::string& file, const std::string& server, const std::string& dataFolder,
                  bool utf8, const HttpLimits& limits = {});
// --scores --server URL.
int sharedScoresCommand(const std::string& server, bool utf8, const HttpLimits& limits = {});

}  // namespace kl
