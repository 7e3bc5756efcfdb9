// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/engine_dialog.h"

#include "library/engine/engine_process.h"
#include "ui/form1.h"
#include "ui/messages.h"
#include "ui/settings.h"
#include "ui/words.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <cstdlib>

namespace ui {

namespace {

namespace engine = library::engine;

// The window's own settings of the engine's questions, as opening-book eval takes --time,
// --nodes and the rule.
constexpr const char* timekey = "engine/time";
constexpr const char* nodeskey = "engine/nodes";
constexpr const char* rulekey = "engine/rule";

// The position in this array is also the index in the dialog's rule box: the constructor turns a
// rule into an index and accept turns the index back, so both depend on this order.
constexpr std::array<core::Rule, 3> rules = {core::Rule::freestyle, core::Rule::standard,
                                             core::Rule::renju};

// A whole number from 1 to max, as the settings and the dialog's fields hold it.
std::optional<qint64> wholenumber(const QString& text, qint64 max) {
    // toLongLong clears ok for empty or non-numeric text and for a number too large for 64 bits.
    // So "", "0" and "abc" all give none, while " 500 " gives 500.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 1 && value <= max ? std::optional(value) : std::nullopt;
}

// The command as the dialog shows it: its lines joined, the blanks at its ends trimmed.
std::string oneline(std::string text) {
    // Each line break becomes one blank, so "\r\n" leaves two; blanks inside the text are not
    // collapsed.
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    const std::size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone has no first character to cut from. Otherwise "  a b " has its first at
    // 2 and its last at 4, and the three characters "a b" are kept.
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<QString> windowengine(const engine::EngineSettings& file,
                                    engine::EngineSettings& settings) {
    // The file's values are the base, so a key the window does not set keeps what the file says.
    // This also leaves settings usable when a later value is bad and the function returns early.
    settings = file;
    const auto s = ui::settings();
    const QVariant time = s->value(QLatin1String(timekey));
    const QVariant nodes = s->value(QLatin1String(nodeskey));
    // One key of the window displaces both limits of the file: with nodes 1000 in the file and
    // only engine/time 5000 in the window, the result is 5000 ms and no node limit.
    if (time.isValid() || nodes.isValid()) {
        settings.timems.reset();
        settings.nodes.reset();
    }
    // Each a whole number from 1 to max where it is set.
    const auto read = [&](const char* key, const QVariant& value, qint64 max, auto& into) {
        if (!value.isValid()) {
            return std::optional<QString>();
        }
        if (const auto n = wholenumber(value.toString(), max)) {
            // The range was checked before this narrowing cast. The reference has to be removed
            // because *into is an lvalue, so decltype gives a reference type.
            into = static_cast<std::remove_reference_t<decltype(*into)>>(*n);
            return std::optional<QString>();
        }
        return std::optional(enginelimitbad(s->fileName(), QLatin1String(key), value.toString(),
                                            said("from 1 to %1", max)));
    };
    // The nodes are read first, and a bad value ends the reading there: the time and the rule are
    // then not looked at.
    if (auto bad = read(nodeskey, nodes, engine::maxnodes, settings.nodes)) {
        return bad;
    }
    if (auto bad = read(timekey, time, engine::maxtimems, settings.timems)) {
        return bad;
    }
    if (const QVariant rule = s->value(QLatin1String(rulekey)); rule.isValid()) {
        const auto named = core::rulenamed(rule.toString().trimmed().toStdString());
        if (!named) {
            return enginerulebad(s->fileName(), rule.toString());
        }
        settings.rule = named;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path>
ModalBoxes::chooseprogram(QWidget* parent, const std::filesystem::path& folder) {
    const QString chosen = QFileDialog::getOpenFileName(parent, enginedialogchoosetitle(),
                                                        QFile::decodeName(folder.c_str()));
    // A cancelled file dialog gives an empty name.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(chosen).toStdString();
}

// The widgets are made first, then filled from the setting file and the window's settings. What
// was shown is kept in shown_, file_, shownsettings_ and shownlimits_, which accept compares with
// to tell what the user changed.
EngineDialog::EngineDialog(MessageSink* boxes, QWidget* parent, std::optional<core::Rule> bookrule)
    : QDialog(parent), boxes_(boxes), bookrule_(bookrule) {
    setWindowTitle(enginedialogtitle());
    setFont(Form1::controlfont());

    command = new QLineEdit(this);
    command->setMinimumWidth(360);
    choose = new QPushButton(enginedialogchoose(), this);
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could open the
    // file dialog instead of pressing OK.
    choose->setAutoDefault(false);
    auto* program = new QHBoxLayout;
    program->addWidget(command, 1);
    program->addWidget(choose);

    bytime = new QRadioButton(enginedialogtime(), this);
    time = new QLineEdit(this);
    bynodes = new QRadioButton(enginedialognodes(), this);
    nodes = new QLineEdit(this);
    // The group makes the two choices exclude each other; accept relies on it, as it tests bytime
    // alone.
    auto* group = new QButtonGroup(this);
    group->addButton(bytime);
    group->addButton(bynodes);
    auto* limits = new QFormLayout;
    limits->addRow(bytime, time);
    limits->addRow(bynodes, nodes);
    // A field is for its choice: typing in it makes that choice.
    connect(time, &QLineEdit::textEdited, bytime, [this] { bytime->setChecked(true); });
    // textEdited comes from typing and not from setText, so filling both fields below does not
    // change the choice.
    connect(nodes, &QLineEdit::textEdited, bynodes, [this] { bynodes->setChecked(true); });

    rule = new QComboBox(this);
    for (const core::Rule r : rules) {
        rule->addItem(enginerulename(r), QString::fromLatin1(core::rulename(r)));
    }

    auto* where = new QLabel(enginedialogwhere(engine::settingfile()), this);
    where->setWordWrap(true);
    note = new QLabel(this);
    note->setWordWrap(true);
    problem = new QLabel(this);
    problem->setWordWrap(true);
    QPalette red = problem->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    problem->setPalette(red);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(said("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(said("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &EngineDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EngineDialog::reject);
    connect(choose, &QPushButton::clicked, this, &EngineDialog::chooseprogram);

    auto* form = new QFormLayout;
    form->addRow(enginedialogcommand(), program);
    form->addRow(enginedialoglimit(), limits);
    form->addRow(enginedialogrule(), rule);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(where);
    layout->addWidget(note);
    layout->addWidget(problem);
    layout->addWidget(buttons);

    // What is set now.
    QStringList notes;
    // A setting file that cannot be read does not keep the dialog from opening: the fault goes
    // into the notes, and shown_ and file_ stay at their defaults.
    auto read = engine::readsettingfile();
    if (auto* failure = std::get_if<library::Failure>(&read)) {
        engine::CommandFault fault;
        fault.failure = *failure;
        notes << enginecommandfault(fault);
    } else {
        const engine::SettingFile& file = std::get<engine::SettingFile>(read);
        shown_ = oneline(file.read.command);
        file_ = file.read.settings;
        if (file.read.bad) {
            engine::CommandFault fault;
            fault.kind = engine::CommandFault::Kind::badsetting;
            fault.failure.file = engine::settingfile();
            fault.bad = *file.read.bad;
            notes << enginecommandfault(fault);
        }
    }
    // This needs file_ filled above. A bad value only adds a note, and shownsettings_ holds what
    // was read up to it.
    if (const auto bad = windowengine(file_, shownsettings_)) {
        notes << *bad;
    }
    // A variable set to nothing counts as not set.
    if (const char* env = std::getenv("OPENING_ENGINE"); env != nullptr && env[0] != '\0') {
        notes << enginedialogenvironment(QString::fromUtf8(env));
    }
    if (bookrule_) {
        notes << enginedialogbookrule(*bookrule_);
    }
    note->setText(notes.join(QLatin1Char('\n')));
    note->setVisible(!notes.isEmpty());
    command->setText(QString::fromStdString(shown_));
    // Without a time limit the field offers the default time, even when the node limit is the one
    // chosen; the nodes field stays empty without a node limit.
    time->setText(QString::number(shownsettings_.timems.value_or(engine::Limits{}.timems)));
    nodes->setText(shownsettings_.nodes ? QString::number(*shownsettings_.nodes) : QString());
    // Taken from the fields after they are filled, so accept compares text with text.
    shownlimits_ = {time->text(), nodes->text()};
    (shownsettings_.nodes ? bynodes : bytime)->setChecked(true);
    const core::Rule shownrule =
        bookrule_.value_or(shownsettings_.rule.value_or(core::Rule::freestyle));
    rule->setCurrentIndex(
        static_cast<int>(std::find(rules.begin(), rules.end(), shownrule) - rules.begin()));
}

void EngineDialog::chooseprogram() {
    // The folder of the program named now, else the home folder.
    std::filesystem::path folder;
    const auto words = engine::splitcommand(command->text().toStdString());
    // Only a first word with a slash names a folder: "/opt/x/engine --a" opens /opt/x, while a
    // bare "engine", an empty command or one that does not split leaves folder empty.
    if (const auto* split = std::get_if<std::vector<std::string>>(&words);
        split && !split->empty() && split->front().find('/') != std::string::npos) {
        folder = std::filesystem::path(split->front()).parent_path();
    }
    if (folder.empty()) {
        folder = QDir::homePath().toStdString();
    }
    if (const auto chosen = boxes_->chooseprogram(this, folder)) {
        command->setText(QString::fromStdString(
            engine::withprogram(command->text().toStdString(), chosen->string())));
    }
}

void EngineDialog::accept() {
    const std::string text = command->text().toStdString();
    // The command, checked as the tool checks it: one that is empty sets no engine.
    const auto words = engine::splitcommand(text);
    if (const auto* fault = std::get_if<engine::SplitFault>(&words)) {
        problem->setText(enginedialogunsplit(*fault));
        return;
    }
    const auto& argv = std::get<std::vector<std::string>>(words);
    // No words at all is allowed and sets no engine; a first word that is itself empty is refused
    // here, before checkprogram is given it.
    if (!argv.empty() && argv.front().empty()) {
        problem->setText(enginedialognoprogram());
        return;
    }
    if (!argv.empty()) {
        const auto checked = engine::checkprogram(argv.front());
        if (const auto* fault = std::get_if<engine::ProgramFault>(&checked)) {
            problem->setText(enginedialogprogram(engineprogramfault(*fault)));
            return;
        }
    }
    // What the window used goes to the file (the window's own limits among it), as the dialog
    // changed it: a time, or a node limit with the 60 s a position the dialog says; no line is
    // added for a default the file would only repeat.
    engine::EngineSettings settings = shownsettings_;
    // Limits left untouched go back exactly as used, without being parsed again. If a node limit
    // and a time of 30000 were both set, both survive a change of the rule alone, while editing
    // either field keeps only the chosen one.
    const bool limitsasshown = bytime->isChecked() == !shownsettings_.nodes &&
                               time->text() == shownlimits_[0] && nodes->text() == shownlimits_[1];
    if (!limitsasshown && bytime->isChecked()) {
        const auto ms = wholenumber(time->text(), engine::maxtimems);
        if (!ms) {
            problem->setText(enginedialogbadlimit(true, time->text()));
            return;
        }
        settings.nodes.reset();
        settings.timems = static_cast<int>(*ms);
        // The default time is left out only when the file had no time; a file with a time of its
        // own gets the default written over it.
        if (!file_.timems && *ms == engine::Limits{}.timems) {
            settings.timems.reset();
        }
    } else if (!limitsasshown) {
        const auto n = wholenumber(nodes->text(), engine::maxnodes);
        if (!n) {
            problem->setText(enginedialogbadlimit(false, nodes->text()));
            return;
        }
        settings.nodes = *n;
        settings.timems.reset();
    }
    // currentIndex is -1 when nothing is selected, which becomes 0, freestyle.
    const core::Rule chosen = rules[static_cast<std::size_t>(std::max(0, rule->currentIndex()))];
    // A book with a rule of its own takes the rule chosen; the settings keep theirs for books
    // without one.
    settings.rule = bookrule_ ? file_.rule : std::optional(chosen);
    if (!file_.rule && settings.rule == core::Rule::freestyle) {
        settings.rule.reset();
    }
    // The field holds the command with its lines joined, so an untouched one is passed as none
    // rather than as a new command. A field the user emptied is passed as an empty command.
    const std::optional<std::string> newcommand =
        text == shown_ ? std::nullopt : std::optional(text);
    if (const auto failure = engine::writesettings(newcommand, settings)) {
        problem->setText(enginedialogunwritten(*failure));
        return;
    }
    // The file holds the limits now; the window's rule follows the file's.
    const auto s = ui::settings();
    // Removed only after the file is written, so a failed write loses no limits. Left in place
    // they would win over the file's new ones at the next windowengine.
    s->remove(QLatin1String(timekey));
    s->remove(QLatin1String(nodeskey));
    if (bookrule_) {
        chosenbook_ = chosen;
    } else {
        // windowengine prefers this key to the file's rule, so an old value here would hide the
        // rule just chosen.
        s->setValue(QLatin1String(rulekey), QString::fromLatin1(core::rulename(chosen)));
    }
    // sync writes the settings now, so that status can tell of a failure. That failure only warns:
    // the setting file is already written and the dialog still closes.
    s->sync();
    if (s->status() != QSettings::NoError) {
        boxes_->show(nullptr, apptitle(), settingsfailure(s->fileName()), QMessageBox::Warning);
    }
    // The base class closes the dialog with Accepted, which Form1::enginesettings waits for before
    // it takes over the rule.
    QDialog::accept();
}

}  // namespace ui
