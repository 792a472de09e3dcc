#include "platform/Alone.h"

#include "server/Third.h"
