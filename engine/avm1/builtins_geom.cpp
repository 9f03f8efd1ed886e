#include "engine/avm1/builtins.h"
namespace sonavel::avm1 {
void InstallGeom(TVm&) {}
}
