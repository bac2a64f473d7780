// The texts of vantrel-cli --help and COMMAND --help.
#include <cstdio>

#include "capture/signal_analysis.h"
#include "options.h"
#include "sim/sample_remotes.h"

namespace {

constexpr char kOverview[] =
    "usage: vantrel-cli [OPTIONS] learn REMOTE.ir [--name NAME] [--strict]\n"
    "       vantrel-cli [OPTIONS] play REMOTE.ir BUTTON [--count N]\n"
    "       vantrel-cli [OPTIONS] optimise REMOTE.ir [--output OUT.ir]\n"
    "       vantrel-cli [OPTIONS] show REMOTE.ir\n"
    "       vantrel-cli import SOURCE REMOTE.ir [--remote NAME]\n"
    "       vantrel-cli export REMOTE.ir OUT [--format FORMAT]\n"
    "       vantrel-cli plot REMOTE.ir BUTTON OUT.svg\n"
    "       vantrel-cli decode FILE [--generic] [--diff]\n"
    "       vantrel-cli add REMOTE.ir --name NAME PROTOCOL [P=V ...] | --irp IRP\n"
    "       vantrel-cli add REMOTE.ir --name NAME --ac AC [FIELD=VALUE ...]\n"
    "       vantrel-cli add --ac-list\n"
    "       vantrel-cli ac REMOTE.ir BUTTON --out OUT [--modes M,...] [--temps A-B] [--fans F,...] [--format smartir]\n"
    "       vantrel-cli [OPTIONS] listen [REMOTE ...]\n"
    "       vantrel-cli [OPTIONS] serve --socket PATH [--listen [ADDRESS:]PORT] [--mqtt HOST[:PORT] --topic NAME] REMOTE ...\n"
    "       vantrel-cli convert SOURCE... --to FORMAT --out DIR\n"
    "       vantrel-cli --help | --version | COMMAND --help\n"
    "\n"
    "Learns and sends infrared remote-control codes with the Vantrel adapter on a\n"
    "serial port, from scripts. Each command does what the same buttons of the\n"
    "Vantrel window do, with the settings in vantrel.ini of the current folder,\n"
    "or else in ~/.config/vantrel/vantrel.ini ($XDG_CONFIG_HOME/vantrel), which\n"
    "is made from the shipped file the first time. REMOTE.ir is a remote file as\n"
    "the window saves and loads it: the remote's carrier, bit rate, packet count\n"
    "and description, and its buttons by name. show, play, plot, decode, export\n"
    "and add (on a copy) take another tool's file as REMOTE.ir too, imported as\n"
    "\"import\" imports it; --remote NAME chooses the remote of a file that holds\n"
    "several. The formats (FORMAT): lirc, flipper, pronto, mode2, broadlink (and\n"
    "broadlink-hex, which writes hexadecimal codes),\n"
    "smartir, globalcache, carray, esphome, tasmota, girr, irdb.\n"
    "\n"
    "Commands:\n"
    "  learn     read one button from a remote control and add it to REMOTE.ir\n"
    "  play      send the button called BUTTON of REMOTE.ir\n"
    "  optimise  rewrite every code of REMOTE.ir in its shortest form\n"
    "  show      print the remote's values and each button's code, bits and protocol\n"
    "  import    make REMOTE.ir from another tool's file (any FORMAT below)\n"
    "  export    write REMOTE.ir as another tool's file\n"
    "  plot      draw the waveform that BUTTON of REMOTE.ir sends, as an SVG picture\n"
    "  decode    name the protocol of each button of a remote, or of a recording\n"
    "  add       add a button to REMOTE.ir made from a protocol and its parameters,\n"
    "            or from an air conditioner's settings\n"
    "  ac        write every setting of an air conditioner's button as a remote\n"
    "  listen    receive without end and print one line per press, with its button\n"
    "  serve     serve lircd's socket (irsend, irw, irexec) and MQTT for the remotes\n"
    "  convert   write other tools' files, or folders of them, in one FORMAT\n"
    "Run 'vantrel-cli COMMAND --help' for the details of one.\n"
    "\n"
    "The activity log of the window goes to standard output as it grows; errors\n"
    "go to standard error. Exit status: 0 done; 1 failed (REMOTE.ir missing or\n"
    "unreadable, nothing learned, no such button, a file not written); 2 wrong\n"
    "usage.\n"
    "\n"
    "Without --simulate the real adapter is used as [Hardware] in vantrel.ini\n"
    "says: on the lines it names, at the port address it names (that needs root\n"
    "or the CAP_SYS_RAWIO capability), or with Mode=TTY or Mode=LIRC through the\n"
    "device that Device names. For one run a device can be given instead:\n"
    "  --device PATH              a serial port through its driver (/dev/ttyS0,\n"
    "                             for members of the group dialout) or a LIRC\n"
    "                             infrared device (/dev/lirc0), told apart by what\n"
    "                             the device answers\n"
    "With --simulate a simulated adapter stands in for it:\n"
    "  --simulate                 use the simulated adapter, not the serial port\n"
    "  --sim-input FILE.mode2     learn: what the virtual remote sends, as lines\n"
    "                             \"pulse N\" and \"space N\" (microseconds)\n"
    "  --sim-sample NAME          learn: a built-in sample button instead (below)\n"
    "  --sim-carrier HZ           carrier of --sim-input (default 38000; with\n"
    "                             --sim-sample the sample's own)\n"
    "  --sim-duty PERCENT         share of each carrier period that is light\n"
    "                             (default 33; with --sim-sample the sample's own)\n"
    "  --sim-delay MS             silence before the remote starts (default 20)\n"
    "  --sim-loop                 send --sim-input again and again while the\n"
    "                             capture lasts (default: once)\n"
    "  --sim-receiver raw|demodulating\n"
    "                             the receiver passes the carrier (raw) or only\n"
    "                             the envelope (default: demodulating when NoFill=1\n"
    "                             in vantrel.ini, else raw)\n"
    "  --sim-line DCD|DSR|CTS|RI  the status line the receiver drives (default:\n"
    "                             RX of vantrel.ini, DCD in the shipped file)\n"
    "  --sim-polarity dark|light  the line is asserted by dark or by light\n"
    "                             (default dark)\n"
    "  --sim-jitter PERCENT       random variation of the time of each port\n"
    "                             access (default 0)\n"
    "  --sim-noise RATE           chance from 0 to 1 that a sample reads inverted\n"
    "                             (default 0)\n"
    "  --sim-skew US              a demodulating receiver delivers each mark US\n"
    "                             longer and the space after it as much shorter,\n"
    "                             up to half as much again in the first 20 ms of\n"
    "                             a press, as real receiver modules do (default 0)\n"
    "  --sim-seed N               seed of the jitter and the noise (default 1)\n"
    "  --sim-rate SAMPLES         how many times a second the simulated port is\n"
    "                             read and written (default 700000)\n"
    "  --sim-output FILE.mode2    play: write what the virtual LED sent, as\n"
    "                             \"pulse N\" and \"space N\" lines\n"
    "\n"
    "Other options:\n"
    "  --help, -h                 this text; after a command, that command's text\n"
    "  --version                  the program's version\n"
    "  --                         what follows is no option (a BUTTON such as \"-1\")\n";

constexpr char kExample[] =
    "\n"
    "Example, without hardware: learn two buttons, look at them, send one\n"
    "  vantrel-cli --simulate --sim-sample nec-power learn tv.ir --name Power\n"
    "  vantrel-cli --simulate --sim-sample nec-volume-up learn tv.ir --name \"Volume +\"\n"
    "  vantrel-cli show tv.ir\n"
    "  vantrel-cli --simulate --sim-output sent.mode2 play tv.ir Power\n";

constexpr char kLearnText[] =
    "usage: vantrel-cli [OPTIONS] learn REMOTE.ir [--name NAME] [--strict]\n"
    "\n"
    "Reads one button from a remote control, as \"Считать с пульта\" in the\n"
    "window does: point the remote at the receiver, start the command and hold\n"
    "the button down until the command ends (about two seconds). The learned\n"
    "button is added to the buttons of REMOTE.ir, and the file is saved; a\n"
    "REMOTE.ir that does not exist yet is created. A remote without buttons\n"
    "takes the carrier, bit rate and repeat code of this capture, and an empty\n"
    "packet count becomes 5; one with buttons keeps its Filler and DataClock,\n"
    "and the learned code is written at them, or refused when it does not fit.\n"
    "\".ir\" is added to a REMOTE that has no \".ir\" in it.\n"
    "The capture's dump files (ir_data.*) go to the current folder.\n"
    "\n"
    "  --name NAME   the button's name (default \"%s\"): at most 63\n"
    "                characters, Russian letters welcome, no \"=\" and no space\n"
    "                at either end\n"
    "  --strict      keep no button that the self-check warns about: with the\n"
    "                adaptive analysis (Adaptive=1 in vantrel.ini, as shipped)\n"
    "                the learned code is laid out as play sends it and compared\n"
    "                with the capture; where a mark or space misses by more\n"
    "                than max(25 %%, 100 us), or the marks differ in number, the\n"
    "                log warns, and --strict then leaves REMOTE.ir as it was\n"
    "  --replace     replace the button of the same name; without it a name\n"
    "                that REMOTE.ir has already is refused\n"
    "  --plot OUT.svg  also draw the capture as an SVG picture: the receiver's\n"
    "                line, its envelope, the bit cells and the frames found, and\n"
    "                the learned code over them as it will be sent (drawn also\n"
    "                when nothing was learned, to show why)\n"
    "\n"
    "Exit status: 0 a button was learned and saved; 1 nothing clear was received\n"
    "or, with --strict, the self-check warned (REMOTE.ir is then left as it\n"
    "was), or REMOTE.ir cannot be read or written; 2 wrong usage.\n"
    "\n"
    "Example, without hardware:\n"
    "  vantrel-cli --simulate --sim-sample rc5-power learn tv.ir --name Power\n"
    "  vantrel-cli --simulate --sim-input press.mode2 --sim-loop learn tv.ir\n";

constexpr char kPlayText[] =
    "usage: vantrel-cli [OPTIONS] play REMOTE.ir BUTTON [--count N]\n"
    "\n"
    "Sends the button called BUTTON of REMOTE.ir through the adapter's LED, as\n"
    "\"Воспроизвести\" in the window does: the remote's prefix, the button's code\n"
    "and the remote's suffix, at the remote's carrier and bit rate, as many times\n"
    "as the remote's packet count says (Repeat in the file), with 25 ms after\n"
    "each copy. BUTTON is matched exactly against the names that \"show\"\n"
    "prints; the first button of that name is sent. The waveform is also dumped\n"
    "to ir_data.reconstruct.raw, in the folder of REMOTE.ir.\n"
    "\n"
    "  --count N     send N copies (1 to 1000) instead of the packet count\n"
    "\n"
    "Exit status: 0 sent; 1 REMOTE.ir missing or unreadable, no such button, a\n"
    "packet count of 0, or --sim-output not written; 2 wrong usage.\n"
    "\n"
    "Example, without hardware:\n"
    "  vantrel-cli --simulate --sim-output sent.mode2 play tv.ir Power --count 1\n";

constexpr char kOptimiseText[] =
    "usage: vantrel-cli [OPTIONS] optimise REMOTE.ir [--output OUT.ir]\n"
    "\n"
    "Rewrites the codes of REMOTE.ir in shorter code text, as \"Оптимизировать\"\n"
    "in the window does: the RC-5 form, shortcut letters, the same number of\n"
    "final zeroes for every button, a prefix and suffix common to all buttons\n"
    "and run-length groups, as the switches in the [Optimize] section of\n"
    "vantrel.ini select. The log shows each step. What the buttons send stays\n"
    "the same, apart from the length of the silence at their ends.\n"
    "\n"
    "  --output OUT.ir   save the result as OUT.ir and leave REMOTE.ir as it is\n"
    "                    (default: REMOTE.ir is saved over); \".ir\" is added to\n"
    "                    a name that has no \".ir\" in it\n"
    "\n"
    "Exit status: 0 optimised and saved; 1 REMOTE.ir missing or unreadable, or\n"
    "the result not written; 2 wrong usage.\n";

constexpr char kShowText[] =
    "usage: vantrel-cli [OPTIONS] show REMOTE.ir\n"
    "\n"
    "Prints the values of REMOTE.ir: carrier frequency (Filler), bit rate\n"
    "(DataClock), packet count (Repeat), Prefix, Suffix, RepeatCode, device\n"
    "class, manufacturer, model and comment; then, for each button, its name,\n"
    "its code as stored, the plain bits that it sends (prefix, code and suffix\n"
    "expanded; every \"1\" is one bit time of carrier, every \"0\" one of\n"
    "silence) and the protocol those bits are, as \"decode\" names it; a button\n"
    "that is an air conditioner's press also has its settings, as \"decode\"\n"
    "prints them.\n"
    "\n"
    "Exit status: 0 shown; 1 REMOTE.ir missing or unreadable; 2 wrong usage.\n";

constexpr char kImportText[] =
    "usage: vantrel-cli import SOURCE REMOTE.ir [--remote NAME]\n"
    "\n"
    "Makes REMOTE.ir from the remote in SOURCE, a file of another infrared tool:\n"
    "a lircd.conf (raw codes, or pulse-distance, RC-5, RC-6 and RCMM coding), Pronto\n"
    "Hex codes (the learned form 0000, and 5000, 6000 and 900A where the protocol\n"
    "engine is built in), a Flipper .ir file, mode2 pulse/space lines (blank lines\n"
    "between buttons, \"# name: NAME\" before one), Broadlink codes, a SmartIR\n"
    "code file, Global Cache sendir lines, C arrays of timings, an ESPHome\n"
    "configuration, Tasmota IRsend lines, Girr XML or an IRDB CSV file. What\n"
    "SOURCE is, its content\n"
    "tells, never its name. Every button becomes a code of plain bits at one\n"
    "carrier and one bit rate for the whole remote; a frame's final gap becomes\n"
    "its trailing zeros, less the 25 ms that playing adds after every copy. Buttons\n"
    "that fit no common bit rate within 1023 characters are left out, and names\n"
    "are made fit for a remote file (code page 1251, no \"=\", at most 63\n"
    "characters, no two alike); the lines printed name each. REMOTE.ir is created\n"
    "or replaced; \".ir\" is added to a name that has no \".ir\" in it.\n"
    "\n"
    "  --remote NAME   the remote of SOURCE to take, where it holds several\n"
    "                  (needed then: the error lists them)\n"
    "\n"
    "Exit status: 0 imported; 1 SOURCE unreadable or malformed (one line names the\n"
    "line of SOURCE), no button fits, or REMOTE.ir not written; 2 wrong usage.\n";

constexpr char kExportText[] =
    "usage: vantrel-cli export REMOTE.ir OUT [--format FORMAT]\n"
    "\n"
    "Writes the buttons of REMOTE.ir to OUT as another infrared tool reads them,\n"
    "each as the adapter plays one copy of it (prefix, code and suffix, with the\n"
    "25 ms after it): lirc a lircd.conf, bit-coded as irrecord writes it where the\n"
    "buttons share one layout, else raw codes with the carrier and the gap,\n"
    "pronto the learned Pronto Hex form 0000 (the RepeatCode as the repeated part),\n"
    "flipper a Flipper .ir file (parsed signals where the protocol engine\n"
    "recognises a Flipper protocol, raw ones otherwise), mode2 pulse/space lines,\n"
    "broadlink base64 codes, smartir a SmartIR code file, globalcache sendir\n"
    "lines, carray C arrays, esphome an ESPHome configuration, tasmota IRsend\n"
    "lines, girr Girr XML, irdb an IRDB CSV file (protocols only).\n"
    "\n"
    "  --format F   the format (default: from the suffix of OUT: .conf lirc,\n"
    "               .txt pronto, .mode2 mode2, .json smartir, .yaml esphome,\n"
    "               .h carray, .girr girr, .csv irdb; Flipper files end in .ir\n"
    "               like remote files, so flipper must be given, and broadlink,\n"
    "               globalcache and tasmota too)\n"
    "\n"
    "Exit status: 0 written; 1 REMOTE.ir missing or unreadable, no button sends\n"
    "anything, or OUT not written; 2 wrong usage.\n";

constexpr char kPlotText[] =
    "usage: vantrel-cli plot REMOTE.ir BUTTON OUT.svg\n"
    "\n"
    "Draws the waveform that \"play\" would send for the button called BUTTON of\n"
    "REMOTE.ir, one copy and the 25 ms pause after it, as an SVG picture that a\n"
    "web browser shows: the marks and spaces on a time axis in milliseconds, with\n"
    "their lengths in microseconds, and the bits of the code below them. The\n"
    "remote's prefix and suffix are sent with the code, at its carrier and bit\n"
    "rate. The adapter is not touched.\n"
    "\n"
    "Exit status: 0 drawn; 1 REMOTE.ir missing or unreadable, no such button, a\n"
    "button that sends nothing, or OUT.svg not written; 2 wrong usage.\n"
    "\n"
    "Example:\n"
    "  vantrel-cli plot tv.ir Power power.svg\n";

constexpr char kDecodeText[] =
    "usage: vantrel-cli decode FILE [--generic] [--diff]\n"
    "\n"
    "Names the infrared protocol, with its parameters, of what FILE holds. FILE\n"
    "is a remote file (.ir), whose every button is laid out as \"play\" sends it,\n"
    "at the remote's carrier and bit rate, with the remote's repeat code for\n"
    "what follows while the button is held: one line \"BUTTON: PROTOCOL P=V ...\"\n"
    "per button. Or FILE is a mode2 recording (lines \"pulse N\" and \"space N\",\n"
    "microseconds): one line \"PROTOCOL P=V ...\" per group of frames that one\n"
    "protocol explains, in the order they come. Whatever no protocol explains\n"
    "in every bit is \"unknown\". Names and parameter letters are those that\n"
    "other infrared tools use (\"vantrel-cli add --help\" lists the protocols);\n"
    "values are decimal, and parameters at their default are left out. A\n"
    "button that is an air conditioner's press is followed by a line \"ac: AC\n"
    "FIELD=VALUE ...\" with its settings (\"vantrel-cli add --ac-list\" lists the\n"
    "air conditioners), which says so when the press's check does not hold.\n"
    "\n"
    "  --generic   after \"unknown\", what it is: each part's modulation (pulse\n"
    "              distance, pulse width, pulse distance-width, bi-phase or\n"
    "              irregular), lead and trailer in microseconds, bit count and\n"
    "              bits as bytes first bit lowest (lsb) and highest (msb), and an\n"
    "              IRP text that sends it all back (\"add --irp\" takes it)\n"
    "  --diff      for the buttons of a remote that share a layout, the bit\n"
    "              positions where they differ (such as the temperature bits of\n"
    "              an air conditioner): one line per layout\n"
    "\n"
    "Exit status: 0 decoded (\"unknown\" included); 1 FILE missing, unreadable\n"
    "or neither a remote file nor a recording; 2 wrong usage.\n"
    "\n"
    "Example:\n"
    "  vantrel-cli decode tv.ir\n"
    "  vantrel-cli decode sent.mode2\n";

constexpr char kAddText[] =
    "usage: vantrel-cli add REMOTE.ir --name NAME PROTOCOL [P=V ...] | --irp IRP\n"
    "       vantrel-cli add REMOTE.ir --name NAME --ac AC [FIELD=VALUE ...]\n"
    "       vantrel-cli add --ac-list\n"
    "\n"
    "Adds a button called NAME to REMOTE.ir (created when it does not exist),\n"
    "made from the protocol PROTOCOL and its parameters instead of from a\n"
    "remote: \"NEC1 D=4 F=8\" is device 4, function 8 of NEC1. Parameters left\n"
    "out take their defaults. The button's code is what the protocol sends when\n"
    "the button goes down, as bits at the remote's bit rate. A remote without\n"
    "buttons takes the protocol's carrier (Filler), a bit rate (DataClock) at\n"
    "which every duration of the protocol is a whole number of bits, what the\n"
    "protocol repeats while the button is held as its repeat code and, without\n"
    "one, a packet count of 5. A remote with buttons keeps its Filler and\n"
    "DataClock: the protocol's durations must come out right at its DataClock.\n"
    "\n"
    "  --name NAME   the button's name: at most 63 characters, no \"=\" and no\n"
    "                space at either end\n"
    "  --ac AC       the button is the press of the air conditioner AC with the\n"
    "                settings FIELD=VALUE (power=on mode=cool temp=24 fan=auto);\n"
    "                fields not given keep what the remote's last button of AC\n"
    "                set, or else take the table's defaults. An air\n"
    "                conditioner sends its whole state, with its check, in every\n"
    "                press, so one button sets them all.\n"
    "  --ac-list     print the air conditioners, one line each: its name and\n"
    "                every field with the values it takes\n"
    "  --irp IRP     instead of PROTOCOL: the marks and spaces an IRP text sends,\n"
    "                such as the one \"decode --generic\" writes; the code sends\n"
    "                each duration within 10 % or 50 us\n"
    "  --replace     replace the button of the same name; without it a name\n"
    "                that REMOTE.ir has already is refused\n"
    "\n"
    "Exit status: 0 added and saved; 1 the protocol's durations do not fit the\n"
    "remote's DataClock, REMOTE.ir cannot be read or written, or it holds 256\n"
    "buttons; 2 wrong usage (an unknown protocol or parameter, a value out of\n"
    "range).\n"
    "\n"
    "Example:\n"
    "  vantrel-cli add tv.ir --name Power NEC1 D=4 F=8\n"
    "  vantrel-cli add tv.ir --name \"Volume +\" NEC1 D=4 F=2\n"
    "  vantrel-cli add aircon.ir --name cool_24 --ac Coolix mode=cool temp=24 fan=auto\n";

constexpr char kAcText[] =
    "usage: vantrel-cli ac REMOTE.ir BUTTON --out OUT [--modes M,...] [--temps A-B]\n"
    "                     [--fans F,...] [--format smartir]\n"
    "\n"
    "Reads BUTTON of REMOTE.ir as the press of an air conditioner (\"vantrel-cli\n"
    "add --ac-list\" lists those known) and writes OUT.ir with one button per\n"
    "combination of mode, fan and temperature, named MODE_FAN_TEMP (cool_auto_24),\n"
    "each the same press with those settings and everything else as BUTTON has\n"
    "it, after a button \"off\" that turns it off. OUT is written anew: a remote\n"
    "file, or with --format smartir a climate\n"
    "code file of Home Assistant's SmartIR (JSON, each command a Broadlink code\n"
    "in base64, nested by mode, fan and temperature; the fan mode is \"fan_only\").\n"
    "\n"
    "  --out OUT        the file to write\n"
    "  --format smartir write a SmartIR climate file\n"
    "  --modes M,...    the modes, as the list names them (default: all)\n"
    "  --temps A-B      the temperatures from A to B, or a list (default: all)\n"
    "  --fans F,...     the fan speeds (default: all)\n"
    "\n"
    "Exit status: 0 written; 1 REMOTE.ir or BUTTON missing, BUTTON no air\n"
    "conditioner's press (the closest layouts are named), a press that does not\n"
    "fit a code, OUT not written; 2 wrong usage (a mode, fan or temperature\n"
    "the air conditioner does not have).\n"
    "\n"
    "Example:\n"
    "  vantrel-cli ac aircon.ir cool_24 --out codes.ir --modes cool,heat --temps 18-28\n";

// The table's protocols with their parameters, such as "NEC1  D 0..255, S 0..255*, F 0..255".
std::string protocol_list() {
  std::string list = "\nProtocols (* a parameter that may be left out):\n";
  for (int i = 0; i < protocol_count(); ++i) {
    if (!protocol_offered(i)) continue;
    ProtocolParameterInfo info[kMaxProtocolParameters];
    const int count = protocol_parameters(protocol_name(i), info, kMaxProtocolParameters);
    char line[256];
    std::snprintf(line, sizeof line, "  %-14s", protocol_name(i));
    list += line;
    for (int p = 0; p < count; ++p) {
      std::snprintf(line, sizeof line, "%s%.7s %lld..%lld%s", p == 0 ? "" : ", ", info[p].name,
                    static_cast<long long>(info[p].min), static_cast<long long>(info[p].max),
                    info[p].has_default ? "*" : "");
      list += line;
    }
    list += "\n";
  }
  return list;
}

constexpr char kConvertText[] =
    "usage: vantrel-cli convert SOURCE... --to FORMAT --out DIR\n"
    "\n"
    "Writes every SOURCE, a file of another infrared tool or a folder of them\n"
    "(its sub-folders too), in FORMAT into DIR: each file under its own name with\n"
    "the format's suffix added (and \"-REMOTE\" before it for each remote of a file\n"
    "that holds several), a folder's files below a folder of its name. The marks\n"
    "and spaces go over as they were read, without the remote file's common bit\n"
    "rate. A line on standard error names each file as it is read; a bad file is\n"
    "told and passed by. The summary, on standard output, counts the files and the\n"
    "buttons converted and names every button left out and every file not\n"
    "converted, with the reason.\n"
    "\n"
    "  --to FORMAT  lirc, flipper, pronto, mode2, broadlink, smartir, globalcache,\n"
    "               carray, esphome, tasmota, girr or irdb\n"
    "  --out DIR    the folder for the converted files (made where it is missing)\n"
    "\n"
    "Exit status: 0 every file converted; 1 a file not converted (the summary\n"
    "names it); 2 wrong usage.\n"
    "\n"
    "Example:\n"
    "  vantrel-cli convert /usr/share/lirc/remotes --to flipper --out flipper\n";

std::string sample_list() {
  std::string list = "\nBuilt-in samples for --sim-sample:\n";
  char line[160];
  for (int i = 0; i < sample_button_count(); ++i) {
    const SampleButton& sample = sample_button(i);
    std::snprintf(line, sizeof line, "  %-18s %s, %.0f kHz carrier, address %u, command %u\n", sample.name,
                  sample.protocol, sample.carrier_hz / 1000, sample.address, sample.command);
    list += line;
  }
  return list;
}

}  // namespace

std::string help_text(Command command) {
  switch (command) {
    case Command::Learn: {
      char text[sizeof kLearnText + 64];
      std::snprintf(text, sizeof text, kLearnText, kLearnedButtonName);
      return text;
    }
    case Command::Play:
      return kPlayText;
    case Command::Optimise:
      return kOptimiseText;
    case Command::Show:
      return kShowText;
    case Command::Import:
      return kImportText;
    case Command::Export:
      return kExportText;
    case Command::Plot:
      return kPlotText;
    case Command::Decode:
      return kDecodeText;
    case Command::Add:
      return kAddText + protocol_list();
    case Command::Ac:
      return kAcText;
    case Command::Convert:
      return kConvertText;
    case Command::None:
      break;
  }
  return kOverview + sample_list() + kExample;
}
