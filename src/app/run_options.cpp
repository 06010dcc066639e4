// The operator's options of a run, by their table.
#include "app/run_options.h"

#include <cstdio>
#include <cstring>

#include "identity/identity_advance.h"
#include "platform/option_args.h"

namespace {

const char kHelpText[] =
    "  --quiet                 no verdict line (PASS or FAIL) on standard error\n"
    "  --color[=WHEN]          colour the verdict: always (--color alone), never, or auto\n"
    "                          (the default: when standard error is a terminal)\n"
    "  --fresh-only            refuse a board that already carries an identity of this line\n"
    "                          before anything is written to it\n"
    "  --sn-counter KIND       how a write advances the serial number: binary (the default;\n"
    "                          its last four bytes count) or decimal (its last ASCII digits)\n";

enum OptionId { OPT_QUIET, OPT_COLOR, OPT_FRESH_ONLY, OPT_SN_COUNTER };

// operands: 0 none, 1 one (also as --name=VALUE), -1 only as --name=VALUE.
struct OptionRow {
  const char* name;
  int operands;
  OptionId id;
};

const OptionRow kOptions[] = {
    {"--quiet", 0, OPT_QUIET},
    {"--color", -1, OPT_COLOR},
    {"--fresh-only", 0, OPT_FRESH_ONLY},
    {"--sn-counter", 1, OPT_SN_COUNTER},
};

struct Word {
  const char* text;
  int value;
};

const Word kColorWords[] = {
    {"always", VERDICT_COLOR_ALWAYS}, {"never", VERDICT_COLOR_NEVER}, {"auto", VERDICT_COLOR_AUTO}};
const Word kCounterWords[] = {{"binary", SERIAL_COUNTER_BINARY}, {"decimal", SERIAL_COUNTER_DECIMAL}};

RunOptions g_options;

const OptionRow* FindOption(const char* arg, const char** value) {
  return FindOptionRow(arg, kOptions, [](const OptionRow& o) { return o.operands != 0; }, value);
}

template <size_t N>
bool TakeWord(const char* option, const char* text, const Word (&words)[N], int* value) {
  for (const Word& w : words) {
    if (strcmp(text, w.text) == 0) {
      *value = w.value;
      return true;
    }
  }
  fprintf(stderr, "%s %s: expected", option, text);
  for (size_t k = 0; k < N; ++k) fprintf(stderr, "%s %s", k == 0 ? "" : k + 1 == N ? " or" : ",", words[k].text);
  fprintf(stderr, "\n");
  return false;
}

}  // namespace

const char* RunOptionsHelpText(void) { return kHelpText; }

const RunOptions& RunOptionsInForce(void) { return g_options; }

bool RunTakeOptions(int* argc, char** argv, RunOptions* options) {
  *options = RunOptions{};
  bool given[sizeof kOptions / sizeof kOptions[0]] = {};
  int i = 1;
  while (i < *argc) {
    const char* value = nullptr;
    const OptionRow* o = FindOption(argv[i], &value);
    if (!o) {
      ++i;
      continue;
    }
    if (given[o->id]) {
      fprintf(stderr, "%s given twice\n", o->name);
      return false;
    }
    given[o->id] = true;
    int taken = 1;
    if (o->operands == 1 && !value) {
      if (!OptionOperandsGiven(*argc, argv, i, 1)) {
        fprintf(stderr, "%s needs a value (see --help)\n", o->name);
        return false;
      }
      value = argv[i + 1];
      taken = 2;
    }
    int word = 0;
    switch (o->id) {
      case OPT_QUIET: options->quiet = true; break;
      case OPT_FRESH_ONLY: options->freshOnly = true; break;
      case OPT_COLOR:
        if (!value) {
          options->color = VERDICT_COLOR_ALWAYS;
        } else {
          if (!TakeWord(o->name, value, kColorWords, &word)) return false;
          options->color = static_cast<VerdictColor>(word);
        }
        break;
      case OPT_SN_COUNTER:
        if (!TakeWord(o->name, value, kCounterWords, &word)) return false;
        options->snCounter = static_cast<UCHAR>(word);
        break;
    }
    OptionArgsRemove(argc, argv, i, taken);
  }
  g_options = *options;
  return true;
}

void RunOptionsApply(PMP_ADAPTER Adapter) {
  Adapter->FreshOnly = g_options.freshOnly;
  Adapter->SnCounter = g_options.snCounter;
}
