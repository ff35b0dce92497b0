// Stand-in for the phone framework's call status.
#ifndef TOVEL_PLATFORM_UTIL_H
#define TOVEL_PLATFORM_UTIL_H

// 1 while a call is coming in, else 0. Here a call is "coming in" while the file
// "incoming-call" exists in the runtime directory (see runtimedir.h), so a phone
// integration or a test can set it with touch and clear it with rm. The directory
// is looked up on the first call and kept for the life of the process.
int UTIL_GetIncomingCallStatus();

#endif
