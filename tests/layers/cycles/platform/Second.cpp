#include "platform/Second.h"

#include "server/Third.h"
