#include "tests/plugin/PluginFixture.h"
