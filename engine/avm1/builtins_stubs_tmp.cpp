/*
 * Gives three installers empty bodies, so calling them defines nothing.
 */
#include "engine/avm1/builtins.h"
namespace sonavel::avm1 {
void InstallDate(TVm&) {}
void InstallInput(TVm&) {}
void InstallGeom(TVm&) {}
}
