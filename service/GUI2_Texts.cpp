// The hidden message texts of the Preferences form's later pages (logs,
// statistics, diagnostics), with
// their built-in captions. A page that uses one of them makes it itself;
// the labels no page has made are added once the form is built, so that a
// language file finds every text of the form.
#include "service/GUI2.h"

#include <array>

#include "platform/Placement.h"

namespace {

struct THiddenText {
  const char* name;
  const char* text;
};

constexpr std::array kLaterPageTexts{
    // Logs and their viewers.
    THiddenText{"Form2Text19", "Error opening file !!"},
    THiddenText{"Form2Text20", "must be one of the preentered  values, Try again !"},
    THiddenText{"form2Text21", "The log has started to record"},
    THiddenText{"Form2Text22", "A log is allready running"},
    THiddenText{"Form2Text23", "must be a number, Try again !"},
    THiddenText{"Form2text24", "The Log is running. Time Elapsed:"},
    THiddenText{"Form2Text25", "Time Total:"},
    THiddenText{"Form2Text26", "No log running"},
    THiddenText{"Form2Text27", "Sure you want to stop the current running log, which have been running for"},
    THiddenText{"Form2Text28", "of"},
    THiddenText{"Form2Text29", "The log has been stopped"},
    THiddenText{"Form2Text30", "The log was not stopped, Try again !"},
    THiddenText{"Form2Text31", "Download Completed"},
    THiddenText{"Form2Text32", "No log available"},
    THiddenText{"Form2text33", "Hour of Log"},
    THiddenText{"Form2Text34", "PP No."},
    THiddenText{"Form2Text35", "No Calls"},
    THiddenText{"Form2text36", "Minute"},
    THiddenText{"Form2Text37", "Erlang"},
    THiddenText{"Form2Text38", "Diagnostics Retrieval"},
    THiddenText{"Form2Text39", "Solo System"},
    THiddenText{"Form2Text40", "Master system"},
    THiddenText{"Form2Text41", "Slave diagnostics"},
    THiddenText{"Form2Text42", "Channel"},
    THiddenText{"Form2Text43", "Calls"},
    THiddenText{"Form2Text63", "Day"},
    THiddenText{"Form2Text64", "Month"},
    THiddenText{"Form2Text65", "Hour"},
    THiddenText{"Form2Text72", "HO Error"},
    THiddenText{"Form2Text73", "From RFP"},
    THiddenText{"Form2Text74", "To RFP"},
    THiddenText{"Form2Text75", "RFP Reset"},
    THiddenText{"Form2Text76", "RFP"},
    THiddenText{"Form2Text77", "Error Total"},
    THiddenText{"Form2Text78", "Abn. Release"},
    THiddenText{"Form2Text79", "Slave System"},
    THiddenText{"Form2Text80", "Master Diagnostics"},
    THiddenText{"Form2Text97", "Done"},
    // Call statistics.
    THiddenText{"Form2Text44", "Solo ZOLT"},
    THiddenText{"Form2Text45", "Master ZOLT"},
    THiddenText{"Form2Text46", "Slave ZOLT"},
    THiddenText{"Form2Text69", "Please Select a new Statistic"},
    THiddenText{"Form2Text70", "Error in Communication to ZOLT"},
    THiddenText{"Form2Text71", "Counters are Reset"},
};

}  // namespace

void TForm2::FormCreate() {
  for (const THiddenText& t : kLaterPageTexts)
    if (!FindComponent(QString::fromLatin1(t.name))) plat::HiddenLabel(this, t.name, QString::fromLatin1(t.text));
}
