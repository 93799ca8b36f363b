#pragma once

class AppState;

// Choice of the main settings file and the blocks of the start-up that apply its settings.
namespace MainSettings {

// PQ71's settings file on the network drive, else the same path on the local drive, else
// Asterisk.ini in the program folder (whether or not it exists).
void ScegliPathIni(AppState& s);

// Settings used when the operator profile could not be read: default server, manager account
// and the workstation's extension from the CTI client's file.
void ImpostazioniDiRiserva(AppState& s);

// The main settings proper, then the site settings; only when the main settings file exists.
// `profiloLetto`: whether the operator profile was read (its values then stand).
void ImpostazioniPrincipali(AppState& s, bool profiloLetto);

// The site rows keyed on the PBX address and on the installation identifier.
void ImpostazioniSito(AppState& s);

// The voice-engine flags (softphone mode only).
void LeggiMotoreVoce(AppState& s);

} // namespace MainSettings
