// The protocols the engine knows, as data: a name and an IRP text per row.
#pragma once

struct ProtocolRow {
  const char* name;  // as users meet it in other tools and databases
  const char* irp;
};

extern const ProtocolRow kProtocolTable[];
extern const int kProtocolTableSize;
