// The drop-file readers and writers. None takes an argument: the path is
// DoorConfig.DropFilePath and everything else goes through CallerInfo. A
// reader that meets a damaged or missing file ends the program.
#pragma once

void ReadDoorSys();
void ReadUserinfoDat();
void WriteDoorSys();

void ReadPcboardSys();
void ReadUsersSys();
void WritePcboardSys();
void WriteUsersSys();

void ReadCallinfoBbs();
void ReadDorinfoDef();
void WriteCallinfoBbs();
void WriteDorinfoDef();

void ReadChainTxt();
void ReadSfdoorsDat();
void WriteChainTxt();
void WriteSfdoorsDat();
