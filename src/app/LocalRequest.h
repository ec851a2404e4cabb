// Moved: the local request channel is a platform service (platform/LocalRequest.h).
#pragma once
#include "platform/LocalRequest.h"
