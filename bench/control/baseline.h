// What the benchmarks measure against: the bare conversation a control call stands
// on, and the timing and median of repeated rounds.
#ifndef TOVEL_BENCH_BASELINE_H
#define TOVEL_BENCH_BASELINE_H

#include <cstdint>
#include <functional>
#include <string>
#include <sys/un.h>
#include <vector>

sockaddr_un socketAddress(const std::string &path);

// Connect, the request header, the value reply and the acknowledgement, close: the
// least a conversation can cost, without the client's checks.
void bareConversation(const sockaddr_un &address, uint16_t command);

// Mean wall time of one call over `calls` calls, in microseconds.
double microsecondsPerCall(int calls, const std::function<void()> &call);

double median(std::vector<double> values);

#endif
