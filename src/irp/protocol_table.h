// The protocols the engine knows, as data: a name, an IRP text and the decoder's hints per row.
#pragma once

struct ProtocolRow {
  const char* name;  // as users meet it in other tools and databases
  const char* irp;
  const char* hints;  // see protocol_table.cpp
};

extern const ProtocolRow kProtocolTable[];
extern const int kProtocolTableSize;
