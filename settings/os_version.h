// Operating-system version codes.
#pragma once

int VerifyOsVersionCode();
int GetOsVersionCode();
