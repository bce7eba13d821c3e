#pragma once
// The list of live controllers, which the game keeps and never reads: a test checks it holds
// exactly the controllers alive.
#include <vector>

#include "ads/network/GoogleMobileAdsDemoScript.h"

namespace sky {

struct GoogleMobileAdsDemoScriptTestAccess {
    static const std::vector<GoogleMobileAdsDemoScript*>& allInstances() { return GoogleMobileAdsDemoScript::allInstances; }
};

}  // namespace sky
