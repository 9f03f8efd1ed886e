#pragma once
// Installers of the built-ins that InstallStubs sets up before it fills in the remaining names.

namespace sonavel::avm1 {

class TVm;
class TObject;

void InstallAsNative(TVm& vm); // ASnative, ASSetNative
void InstallExternalInterface(TVm& vm, TObject* package); // flash.external
void InstallFileReference(TVm& vm, TObject* package);     // flash.net
void InstallSecurity(TVm& vm, TObject* system);          // System.security
void InstallMenuAndPrint(TVm& vm);                       // ContextMenu, ContextMenuItem, PrintJob
void InstallStageProperties(TVm& vm);                    // Stage.align, scaleMode, displayState
void InstallLocalConnection(TVm& vm);                    // LocalConnection within this player
void InstallSockets(TVm& vm);                            // XMLSocket, NetConnection (refused)


} // namespace sonavel::avm1
