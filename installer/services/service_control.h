// The spooler service and named services. Results 1/0; after 0 the error of
// the failing call, or ERROR_SERVICE_REQUEST_TIMEOUT when the poll ran out.
#pragma once

// Longest wait for a state change of the spooler.
constexpr unsigned kServicePollLimitMs = 60000;

int StopSpoolerService();
// A stop-pending spooler is not started: the poll waits for it to stop and
// then starts it.
int StartSpoolerService();
// Marks the service for deletion (it is not stopped first).
int DeleteServiceByName(const char* name);
