// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form1.h"

#include "board/board_geometry.h"
#include "library/disk/book_aside.h"
#include "library/disk/book_file.h"
#include "library/disk/book_rewrite.h"
#include "library/engine/engine_command.h"
#include "library/notes/noted_book.h"
#include "library/tree/book_staging.h"
#include "ui/engine_dialog.h"
#include "ui/messages.h"
#include "ui/settings.h"
#include "ui/startup.h"
#include "ui/text_number.h"
#include "ui/words.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolTip>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace ui {

namespace {

constexpr const char* scoreskey = "view/scores";
// The engine's line over the board: translucent stones, so the board and the book's marks under
// them show through.
const QColor enginelineblack(0, 0, 0, 130);
const QColor enginelinewhite(255, 255, 255, 180);
constexpr const char* forbiddenkey = "view/forbidden";
// The rule the window plays by, by its name (core::rulename), until the book keeps its own.
constexpr const char* rulekey = "engine/rule";
// A delete of more moves than this asks first.
constexpr int largedelete = 1000;
// The first row of the line under the board: one below the column letters' band (its J reaches
// row 420).
constexpr int statustop = 422;

// A window manager shortens a title that does not fit beside its title bar's icon and buttons
// ("澜…" over the node count). Qt leaves 50 pixels beside the title; a spacer under the box's
// contents makes room for the title and eight of its lines' heights.
void widen(QMessageBox& box, const QString& title) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
        const int width = metrics.horizontalAdvance(title) + 8 * metrics.height();
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

}  // namespace

void ModalBoxes::show(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::Icon icon) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    widen(box, title);
    box.exec();
}

namespace {

// A question with three buttons, the first of them Enter's; the one at escape is also Escape's
// and closing the box's. The index of the button clicked; escape when none was (a box ended from
// outside, the editor ending on a signal).
int threebuttons(QWidget* parent, const QString& title, const QString& text,
                 const std::array<std::pair<QString, QMessageBox::ButtonRole>, 3>& buttons,
                 int escape) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    std::array<QPushButton*, 3> made{};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        made[i] = box.addButton(buttons[i].first, buttons[i].second);
    }
    box.setDefaultButton(made[0]);
    box.setEscapeButton(made[static_cast<std::size_t>(escape)]);
    widen(box, title);
    box.exec();
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made[i]) {
            return static_cast<int>(i);
        }
    }
    return escape;
}

}  // namespace

// Enter loses nothing: it writes.
Answer ModalBoxes::ask(QWidget* parent, const QString& title, const QString& text) {
    constexpr std::array answers = {Answer::write, Answer::discard, Answer::cancel};
    return answers[static_cast<std::size_t>(
        threebuttons(parent, title, text,
                     {{{said("Write"), QMessageBox::AcceptRole},
                       {said("Don't write"), QMessageBox::DestructiveRole},
                       {said("Cancel"), QMessageBox::RejectRole}}},
                     2))];
}

// Enter loses nothing of either side: it merges.
Reconcile ModalBoxes::askchanged(QWidget* parent, const QString& title, const QString& text) {
    constexpr std::array answers = {Reconcile::merge, Reconcile::overwrite, Reconcile::cancel};
    return answers[static_cast<std::size_t>(
        threebuttons(parent, title, text,
                     {{{said("Merge"), QMessageBox::AcceptRole},
                       {said("Overwrite"), QMessageBox::DestructiveRole},
                       {said("Cancel"), QMessageBox::RejectRole}}},
                     2))];
}

// Enter merges, which writes nothing until a save; Escape leaves the file for a later start.
Offer ModalBoxes::offeraside(QWidget* parent, const QString& title, const QString& text) {
    constexpr std::array answers = {Offer::merge, Offer::later, Offer::remove};
    return answers[static_cast<std::size_t>(
        threebuttons(parent, title, text,
                     {{{said("Merge into the book"), QMessageBox::AcceptRole},
                       {said("Later"), QMessageBox::RejectRole},
                       {said("Delete it"), QMessageBox::DestructiveRole}}},
                     1))];
}

// Enter adds, which writes nothing until a save.
Take ModalBoxes::asksource(QWidget* parent, const QString& title, const QString& text) {
    constexpr std::array answers = {Take::add, Take::open, Take::cancel};
    return answers[static_cast<std::size_t>(
        threebuttons(parent, title, text,
                     {{{said("Add to the book"), QMessageBox::AcceptRole},
                       {said("Open as a new book"), QMessageBox::ActionRole},
                       {said("Cancel"), QMessageBox::RejectRole}}},
                     2))];
}

bool ModalBoxes::confirm(QWidget* parent, const QString& title, const QString& text,
                         const QString& action, bool actiondefault) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(action, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(said("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(actiondefault ? yes : cancel);
    box.setEscapeButton(cancel);
    widen(box, title);
    box.exec();
    return box.clickedButton() == yes;
}

QString Form1::caption() {
    return QStringLiteral("澜枰定式编辑器v1.0") + QChar(0x3000) + QChar(0x3000) +
           QStringLiteral("Opening Editor project");
}

QFont Form1::controlfont() {
    QFont font = board::Surface::numberfont();
    font.setBold(false);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

namespace {

// A button takes the keyboard focus by Tab alone: a click presses it and leaves the focus where it
// was, so Space or Return afterwards never presses it again ("删除当前点" would delete the move
// before).
QPushButton* button(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A scroll bar that shows the keyboard focus the way the style shows it on other controls; most
// styles (Fusion among them) draw no focus on a scroll bar. Like them, the frame appears when the
// focus came by keyboard (Tab), not by a click.
class ScoreBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        if (!hasFocus()) {
            return;
        }
        QStylePainter p(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
};

}  // namespace

Form1::Form1(MessageSink* boxes, std::filesystem::path book)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      state_(std::make_unique<core::EditorState>(this)), surface_(devicePixelRatioF()),
      board_(*state_, surface_), book_(std::move(book)),
      boxes_(boxes != nullptr ? boxes : &modal_) {
    setWindowIcon(QIcon(QStringLiteral(":/board/icon.png")));
    setFixedSize(board::clientwidth, board::clientheight);
    board_.setnotes(this);
    // The board colour behind the controls is the surface's own (the window paints all of it);
    // the window's palette stays the desktop's, so the controls draw their frames in its colours.
    setFont(controlfont());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A press on the board (or anywhere outside the controls) takes the keyboard focus off the
    // controls, so Space or Return after playing a stone cannot fire the last button again. The
    // window takes no Tab focus: Tab still walks the controls alone.
    setFocusPolicy(Qt::ClickFocus);

    Label1 = new QLabel(QStringLiteral("着法评分"), this);
    Label1->setGeometry(436, 14, 49, 17);
    QPalette yellow = Label1->palette();
    yellow.setColor(QPalette::Window, QColor(0xFF, 0xDF, 0x02));
    Label1->setPalette(yellow);
    Label1->setAutoFillBackground(true);  // the board colour, from its palette

    Text1 = new QLineEdit(QStringLiteral("50"), this);
    Text1->setGeometry(486, 11, 25, 18);
    Text1->setMaxLength(3);
    Text1->setTextMargins(0, 0, 0, 0);
    // Up and Down stay with the text box (they do nothing there), so a key pressed while typing
    // a score never moves to another move.
    Text1->installEventFilter(this);

    Command5 = button(this, QStringLiteral("修改当前着法评分"), 516, 10, 107, 21);

    HScroll1 = new ScoreBar(Qt::Horizontal, this);
    HScroll1->setGeometry(436, 36, 187, 19);
    HScroll1->setRange(0, 100);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(5);
    HScroll1->setValue(50);
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    // The bar keeps Qt's own settings, so the mouse wheel turns it as in other Qt programs; the
    // keys are mapped in eventFilter, as Qt's inverted controls would turn Right towards 0.
    HScroll1->installEventFilter(this);

    Command7 = button(this, QStringLiteral("删除当前点"), 436, 66, 187, 77);
    Command1 = button(this, QStringLiteral("读取澜枰定式库"), 436, 158, 187, 79);
    Command2 = button(this, QStringLiteral("写入澜枰定式库"), 436, 252, 187, 79);
    Command3 = button(this, QStringLiteral("退出"), 436, 346, 187, 77);

    // Pointer events over a control belong to that control, never to the board.
    for (QWidget* control : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Text1),
                             static_cast<QWidget*>(Command5), static_cast<QWidget*>(HScroll1),
                             static_cast<QWidget*>(Command7), static_cast<QWidget*>(Command1),
                             static_cast<QWidget*>(Command2), static_cast<QWidget*>(Command3)}) {
        control->setAttribute(Qt::WA_NoMousePropagation);
    }
    Label1->setFocusPolicy(Qt::NoFocus);
    Text1->setToolTip(scoreboxtip());
    Command5->setToolTip(storetip());
    Command7->setToolTip(deletetip());
    Command3->setToolTip(exittip());
    namebook();
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, HScroll1);
    setTabOrder(HScroll1, Text1);
    setTabOrder(Text1, Command5);
    setTabOrder(Command5, Command7);

    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    // Enter or Return in the score box stores the score, as "修改当前着法评分" does, and gives the
    // focus back to the first button, where the keys walk the book again.
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        Command5_Click();
        Command1->setFocus(Qt::OtherFocusReason);
    });
    // A button has no use for the arrows (Qt's would move the focus on to the next control, and
    // two presses of → from the start-up focus reached "退出"): they walk the book there too.
    for (QPushButton* b : {Command5, Command7, Command1, Command2, Command3}) {
        b->installEventFilter(this);
    }

    // Ctrl+Z undoes the last change of the book, Ctrl+Shift+Z and Ctrl+Y redo. The text box,
    // when it has the focus, keeps these keys for its own undo and redo: it claims them before
    // window shortcuts are looked at. Likewise Ctrl+C, which copies the board as a picture and its
    // line as text, and Ctrl+V, which walks to a line.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, &Form1::undo);
    auto* redo = new QShortcut(this);
    redo->setKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(redo, &QShortcut::activated, this, &Form1::redo);
    auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
    copy->setAutoRepeat(false);
    connect(copy, &QShortcut::activated, this, &Form1::copypicture);
    auto* paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), this);
    paste->setAutoRepeat(false);
    connect(paste, &QShortcut::activated, this, &Form1::pasteline);
    // F2 shows or hides the scores of the continuations; no control uses the key.
    auto* scores = new QShortcut(QKeySequence(Qt::Key_F2), this);
    scores->setAutoRepeat(false);
    connect(scores, &QShortcut::activated, this, &Form1::togglescores);
    board_.setscores(settings()->value(QLatin1String(scoreskey), false).toBool());
    // F3 edits the current move's comment; no control uses the key.
    auto* comment = new QShortcut(QKeySequence(Qt::Key_F3), this);
    comment->setAutoRepeat(false);
    connect(comment, &QShortcut::activated, this, &Form1::editcomment);
    // F4 shows or hides renju's forbidden points; no control uses the key.
    auto* forbidden = new QShortcut(QKeySequence(Qt::Key_F4), this);
    forbidden->setAutoRepeat(false);
    connect(forbidden, &QShortcut::activated, this, &Form1::toggleforbidden);
    board_.setforbidden(settings()->value(QLatin1String(forbiddenkey), true).toBool());
    board_.setrule(rule());
    // F5 asks the engine about the position, Shift+F5 also stores its score, Esc stops it or
    // takes its answer away; no control uses these keys.
    auto* ask = new QShortcut(QKeySequence(Qt::Key_F5), this);
    ask->setAutoRepeat(false);
    connect(ask, &QShortcut::activated, this, [this] { askengine(EngineThen::look); });
    auto* store = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5), this);
    store->setAutoRepeat(false);
    connect(store, &QShortcut::activated, this, [this] { askengine(EngineThen::store); });
    // Ctrl+F5 adds the engine's move to the book, F6 sets the engine; no control uses them.
    auto* add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5), this);
    add->setAutoRepeat(false);
    connect(add, &QShortcut::activated, this, [this] { askengine(EngineThen::add); });
    auto* setengine = new QShortcut(QKeySequence(Qt::Key_F6), this);
    setengine->setAutoRepeat(false);
    connect(setengine, &QShortcut::activated, this, &Form1::enginesettings);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setAutoRepeat(false);
    connect(escape, &QShortcut::activated, this, &Form1::escape);
    // Ctrl+O opens another book, Ctrl+R offers the books read before; a book dropped onto the
    // window opens too. No control uses these keys.
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    open->setAutoRepeat(false);
    connect(open, &QShortcut::activated, this, &Form1::openbook);
    auto* recent = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    recent->setAutoRepeat(false);
    connect(recent, &QShortcut::activated, this, &Form1::showrecent);
    setAcceptDrops(true);
    // Ctrl+S saves, whatever has the focus: no control uses the key. Held down it saves once.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setAutoRepeat(false);
    connect(save, &QShortcut::activated, this, &Form1::Command2_Click);
}

Form1::~Form1() = default;

bool Form1::startup(bool named) {
    if (named) {
        // A mistyped name would otherwise become an empty book at once.
        std::error_code error;
        if (std::filesystem::symlink_status(book_.file(), error).type() ==
                std::filesystem::file_type::not_found &&
            !boxes_->confirm(nullptr, apptitle(), newbookquestion(book_.file()), said("Make it"),
                             true)) {
            return false;
        }
    }
    state_->moveno = 1;
    state_->curnode = 0;
    state_->nodecount = 1;
    if (!named || !takenamedsource()) {
        loadlib(true);
    }
    board_.refreshscr();
    boxes_->show(nullptr, apptitle(), QString::number(state_->nodecount), QMessageBox::NoIcon);
    // A signal during the count box ends the editor there.
    if (!leaving_) {
        offerunsaved();
    }
    if (pendingsource_ && !leaving_) {
        addsource(pendingsource_->first, pendingsource_->second);
    }
    pendingsource_.reset();
    return true;
}

void Form1::offerunsaved() {
    // The per-user book folder holds the work of a book whose own folder took no file.
    std::error_code ignored;
    const std::filesystem::path folder =
        std::filesystem::absolute(book_.file(), ignored).parent_path();
    const bool takesnofile = ::access(folder.c_str(), W_OK | X_OK) != 0;
    for (const std::filesystem::path& file :
         library::unsavedwork(book_.file(), takesnofile ? userbookfolder() : "")) {
        library::TreeBuilder& tree = library::stagingbuilder();
        if (const auto failure = library::readbook(file, tree)) {
            message(asideunreadable(file, *failure), QMessageBox::Warning);
            continue;
        }
        const library::Outline lines = library::outline(tree);
        const library::Lacking lacks = library::lacking(*state_, lines);
        const Offer answer =
            boxes_->offeraside(nullptr, apptitle(), asideoffer(file, book_.file(), lacks));
        // The editor was ended while the box was open.
        if (leaving_) {
            return;
        }
        switch (answer) {
        case Offer::merge: {
            int added = 0;
            std::size_t conflicts = 0;
            if (addlines(lines, added, conflicts)) {
                message(asidemerged(file, book_.file(), added, conflicts),
                        QMessageBox::Information);
            }
            break;
        }
        case Offer::later: break;
        case Offer::remove:
            if ((lacks.lines == 0 && lacks.scores == 0) ||
                boxes_->confirm(nullptr, apptitle(), asideremovequestion(file, lacks),
                                said("Delete"), false)) {
                std::error_code error;
                if (!std::filesystem::remove(file, error) && error) {
                    message(asideremovefailure(file, error), QMessageBox::Warning);
                }
            }
            break;
        }
        if (leaving_) {
            return;
        }
    }
}

bool Form1::addlines(const library::Outline& lines, int& added, std::size_t& conflicts) {
    takesavedshape();
    library::Grafted grafted;
    if (const auto fault = library::graft(*state_, lines, grafted, conflicts)) {
        message(addnoroom(fault->status == library::TreeBuilder::Status::toomanycontinuations),
                QMessageBox::Warning);
        return false;
    }
    added = state_->nodecount - grafted.first;
    board_.history().grafted(*state_, grafted.slots);
    board_.refreshscr();
    update();
    showchanges();
    return true;
}

void Form1::showstarted() {
    show();
    Command1->setFocus();
}

void Form1::setBarValue(int value) {
    HScroll1->setValue(value);
}

void Form1::setText(const std::string& text) {
    Text1->setText(QString::fromStdString(text));
}

// Brings the typed number into 0..100 and copies it, rounded, to the bar. Setting the text runs
// this reaction again, nested, before the next step; so every step reads the text afresh.
void Form1::Text1_Change() {
    if (textvalue(Text1->text()) < 0) {
        Text1->setText(QStringLiteral("0"));
    }
    if (textvalue(Text1->text()) > 100) {
        Text1->setText(QStringLiteral("100"));
    }
    HScroll1->setValue(roundhalfeven(textvalue(Text1->text())));
}

void Form1::HScroll1_Change() {
    Text1->setText(QString::number(HScroll1->value()));
}

void Form1::Command5_Click() {
    takesavedshape();
    pressed(board_.storescore(HScroll1->value()));
}

void Form1::Command7_Click() {
    // What the delete takes out: the current move and all below it.
    const int moves = state_->moveno > 1 ? core::movesbelow(*state_, state_->curnode) : 0;
    if (moves > largedelete &&
        !boxes_->confirm(nullptr, apptitle(), deletequestion(moves), said("Delete"), false)) {
        return;
    }
    takesavedshape();
    const board::Press press = board_.deletepressed();
    pressed(press);
    if (press == board::Press::deleted && moves > 1) {
        status_ = deletedwords(moves);
        update();
    }
}

void Form1::undo() {
    takesavedshape();
    const std::optional<std::uint32_t> note = nextnote(true);
    const board::Press press = board_.undopressed(this);
    if (note && press == board::Press::undone) {
        applynote(*note, true);
    }
    pressed(press);
}

void Form1::redo() {
    takesavedshape();
    const std::optional<std::uint32_t> note = nextnote(false);
    const board::Press press = board_.redopressed(this);
    if (note && press == board::Press::redone) {
        applynote(*note, false);
    }
    pressed(press);
}

QImage Form1::boardpicture() const {
    const QImage& image = surface_.image();
    const int side = static_cast<int>(std::lround(board::picturesize * image.devicePixelRatio()));
    QImage square = image.copy(0, 0, side, side);
    square.setDevicePixelRatio(image.devicePixelRatio());
    return square;
}

void Form1::copypicture() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // One copy offers both: a chat or a document takes the picture, a text field the line.
        auto* copied = new QMimeData;
        copied->setImageData(boardpicture());
        if (const QString line = linetext(); !line.isEmpty()) {
            copied->setText(line);
        }
        clipboard->setMimeData(copied);
    }
}

void Form1::togglescores() {
    board_.setscores(!board_.scores());
    board_.refreshscr();
    update();
    remember(scoreskey, board_.scores());
}

void Form1::toggleforbidden() {
    board_.setforbidden(!board_.forbidden());
    board_.refreshscr();
    update();
    remember(forbiddenkey, board_.forbidden());
}

void Form1::remember(const char* key, bool on) {
    const auto s = settings();
    s->setValue(QLatin1String(key), on);
    s->sync();
    if (s->status() != QSettings::NoError && !settingsnoted_) {
        settingsnoted_ = true;
        message(settingsfailure(s->fileName()), QMessageBox::Information);
    }
}

std::optional<core::Rule> Form1::bookrule() const {
    return notes_.readable ? notes_.notes.settings.rule : std::nullopt;
}

core::Rule Form1::rule() const {
    if (const auto own = bookrule()) {
        return *own;
    }
    // The window's own setting when it is set (the engine dialog writes it), else the setting
    // file's, as F5 tells the engine (windowengine).
    const QString name = settings()->value(QLatin1String(rulekey)).toString();
    if (const auto set = core::rulenamed(name.toStdString())) {
        return *set;
    }
    const auto file = library::engine::readsettingfile();
    if (const auto* read = std::get_if<library::engine::SettingFile>(&file)) {
        return read->read.settings.rule.value_or(core::Rule::freestyle);
    }
    return core::Rule::freestyle;
}

void Form1::Command1_Click() {
    if (!maydrop(loadquestion(book_.file()))) {
        return;
    }
    if (loadlib(false)) {
        stopengine();  // another book: what the engine said belongs to the one before
        board_.refreshscr();
        update();
    }
}

void Form1::Command2_Click() {
    savelib();
}

void Form1::Command3_Click() {
    close();
}

bool Form1::loadlib(bool atstartup) {
    library::NotesFound found;
    library::NotesParse notes;
    if (const auto failure = book_.load(*state_, &found, &notes)) {
        message(loadfailure(*failure, atstartup, notabook(book_.file(), book_.file())),
                QMessageBox::Warning);
        return false;
    }
    bookread();
    takenotes(notes);
    return true;
}

void Form1::bookread() {
    // The changes noted so far name records that now hold other moves.
    board_.history().clear();
    status_.clear();
    remembersaved();
    rememberbook();
}

// A box cannot be shown while the folder's lock is held (every other writer would wait on it),
// so a save that finds the book changed lets the lock go and writes nothing; the question comes
// then, and 合并 takes the lock again for its read-modify-write, whose own last look catches a
// change made while the box was open.
bool Form1::savelib() {
    std::string notestext;
    const library::NotesWrite notes = noteswrite(notestext);
    library::Outcome failure = book_.save(*state_, library::Book::Changed::stop, notes);
    if (failure && failure->kind == library::Failure::Kind::changed) {
        const Reconcile answer = boxes_->askchanged(nullptr, apptitle(), changedquestion(book_.file()));
        // The editor was ended while the box was open: that path has kept the work.
        if (leaving_) {
            return false;
        }
        switch (answer) {
        case Reconcile::merge: return mergesave();
        case Reconcile::overwrite:
            failure = book_.save(*state_, library::Book::Changed::keep, notes);
            break;
        case Reconcile::cancel: return false;
        }
    }
    // A save that replaced the book and then failed to remove a temporary file has written it.
    const bool written = !failure || failure->committed;
    if (written) {
        notessaved();
        remembersaved();
    }
    saysaved(failure);
    return written;
}

bool Form1::mergesave() {
    library::MergedSave done;
    // The window's notes first, then those on disk, where the notes could be read at the load.
    std::optional<library::NotesJoin> notes;
    if (notes_.readable) {
        notes.emplace(std::vector<const library::Notes*>{&notes_.notes, nullptr});
    }
    const library::Outcome failure =
        library::mergesave(book_, *state_, done, notes ? &*notes : nullptr);
    if (done.refused != library::BookWritten::Refused::no) {
        const library::Failure* unsound = done.unsound ? &*done.unsound : nullptr;
        std::filesystem::path notesfile;
        static_cast<void>(library::notesfileof(book_.file(), notesfile));
        message(mergerefused(book_.file(), unsound,
                             done.nofit.status == library::TreeBuilder::Status::toomanycontinuations,
                             done.refused == library::BookWritten::Refused::notes
                                 ? notescause(notesfile, notes->look())
                                 : QString()),
                QMessageBox::Warning);
        return false;
    }
    const bool written = !failure || failure->committed;
    if (written) {
        // The tree is the merged book: the current line is where it was, and the position may
        // have gained continuations and notes. A change of the history that would take a move of
        // the book on disk out again is no longer the window's alone to undo.
        board_.history().shared(done.grafted.followed);
        std::size_t addednotes = 0;
        if (notes) {
            addednotes = notes->merged().comments[1] + notes->merged().labels[1];
            notes_.notes = notes->notes();
            notessaved();
            ++notes_.revision;
            board_.setrule(rule());  // the notes on disk may have brought the book's rule
        }
        remembersaved();
        board_.refreshscr();
        update();
        if (!failure && !book_.kept()) {
            message(merged(book_.file(), state_->nodecount - done.grafted.first, done.conflicts,
                           addednotes),
                    QMessageBox::Information);
        }
    }
    saysaved(failure);
    return written;
}

void Form1::saysaved(const library::Outcome& failure) {
    const bool written = !failure || failure->committed;
    if (failure) {
        message(savefailure(*failure, book_.file()), QMessageBox::Warning);
    } else if (book_.kept()) {
        message(keptcopy(*book_.kept(), book_.file()), QMessageBox::Information);
    }
    if (!failure && book_.notekept()) {
        message(notekeptcopy(*book_.notekept(), book_.file()), QMessageBox::Information);
    }
    // Once a run: where the folder cannot be locked, another writer at the very moment of a save
    // could go unnoticed; the user should know the book lives on such a file system.
    if (written && !failure && !book_.locked() && !locknoted_) {
        locknoted_ = true;
        message(nofolderlock(book_.file()), QMessageBox::Information);
    }
}

bool Form1::maydrop(const QString& question) {
    if (!unsaved_) {
        return true;
    }
    const Answer answer = boxes_->ask(nullptr, apptitle(), question);
    // The editor was ended while the box was open: that path has kept the work, and neither a
    // save nor a read happens now.
    if (leaving_) {
        return false;
    }
    switch (answer) {
    case Answer::write: return savelib();
    case Answer::discard: return true;
    case Answer::cancel: return false;
    }
    return false;
}

void Form1::closeEvent(QCloseEvent* event) {
    if (leaving_ || maydrop(exitquestion(book_.file()))) {
        leaving_ = true;
        stopengine();
        event->accept();
    } else {
        event->ignore();
    }
}

void Form1::keepunsaved(const QString& reason) {
    if (!unsaved_) {
        return;
    }
    // The work as it was written aside last time (the session's end asks twice: when it commits
    // its data and when it ends the program) is not written again.
    core::treeshape(*state_, shape_);
    if (asidetaken_ && shape_ == aside_ && notes_.aside == notes_.revision) {
        return;
    }
    const std::filesystem::path fallback = userbookfolder();
    std::filesystem::path written;
    std::optional<library::Failure> failure =
        library::writeaside(*state_, book_.file(), {}, written, std::time(nullptr));
    if (failure) {
        std::fputs(asidefailure(*failure, reason).toUtf8().constData(), stderr);
        // Beside the book it could not be: the per-user book folder is the other place a user
        // of this editor looks in.
        std::error_code error;
        if (!std::filesystem::equivalent(fallback,
                                         book_.file().parent_path().empty()
                                             ? std::filesystem::path(".")
                                             : book_.file().parent_path(),
                                         error) &&
            !makebookfolder(fallback)) {
            failure =
                library::writeaside(*state_, book_.file(), fallback, written, std::time(nullptr));
            if (failure) {
                std::fputs(asidefailure(*failure, reason).toUtf8().constData(), stderr);
            }
        }
    }
    if (!failure) {
        aside_ = shape_;
        asidetaken_ = true;
        notes_.aside = notes_.revision;
    }
    std::fputs((failure ? asidelost(reason) : asidewritten(written, book_.file(), reason))
                   .toUtf8()
                   .constData(),
               stderr);
    // The notes go beside the work written aside, as beside the book.
    if (!failure && notesunsaved()) {
        if (const auto notes = library::writenotesfile(library::notesbeside(written),
                                                       notes_.notes, library::outline(shape_))) {
            std::fputs(asidefailure(*notes, reason).toUtf8().constData(), stderr);
        }
    }
    std::fflush(stderr);
}

void Form1::pressed(board::Press press) {
    if (press != board::Press::ignored && !status_.isEmpty()) {
        status_.clear();  // it told of the action before
        update();
    }
    switch (press) {
    case board::Press::ignored: return;
    case board::Press::nochildslot:
    case board::Press::norecord: message(noroom(press), QMessageBox::Information); return;
    case board::Press::stale: message(stalehistory(), QMessageBox::Warning); return;
    case board::Press::redrawn:
    case board::Press::followed:
    case board::Press::takenback: update(); break;
    case board::Press::placed:
    case board::Press::deleted:
    case board::Press::scored:
    case board::Press::undone:
    case board::Press::redone:
        update();
        showchanges();
        break;
    }
    followposition();
}

// The boxes have no parent, like the count box: under X a box made a child of the shown window
// was mapped and never painted (a black rectangle where the text and buttons belong). As
// application-modal boxes they block the window all the same.
void Form1::message(const QString& text, QMessageBox::Icon icon) {
    boxes_->show(nullptr, apptitle(), text, icon);
}

// The tree is now the book as read or written. Its shape is taken only when something is about to
// change the tree, so a load (the editor's start-up among them) does not pay for it.
void Form1::remembersaved() {
    shapepending_ = true;
    unsaved_ = false;
    retitle();
}

void Form1::takesavedshape() {
    if (shapepending_) {
        core::treeshape(*state_, saved_);
        shapepending_ = false;
    }
}

// Exact: the shape is equal exactly when a save would write the book last read or written, so a
// change undone (a delete taken back, a score stored back, a new move deleted) clears the marker.
void Form1::showchanges() {
    core::treeshape(*state_, shape_);
    const bool unsaved = shape_ != saved_ || notesunsaved();
    if (unsaved != unsaved_) {
        unsaved_ = unsaved;
        retitle();
    }
}

void Form1::namebook() {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(book_.file(), ignored);
    const char* home = std::getenv("HOME");
    bookname_ = bookcaption(absolute, home != nullptr ? home : "");
    Command1->setToolTip(loadtip(absolute));
    Command2->setToolTip(savetip(absolute));
    retitle();
}

void Form1::retitle() {
    QString title = caption() + bookname_;
    const QString apart = QString(2, QChar(0x3000));
    switch (view_.phase) {
    case EngineView::Phase::none: break;
    case EngineView::Phase::thinking: title += apart + enginethinking(view_.then); break;
    case EngineView::Phase::answered: title += apart + engineanswer(view_.score, view_.best); break;
    }
    if (unsaved_) {
        title += QStringLiteral(" *");
    }
    if (title != windowTitle()) {
        setWindowTitle(title);
    }
}

namespace {

// The position as the engine is told it: packed cells in move order.
std::vector<std::uint8_t> packedcells(const std::vector<core::histentry>& line) {
    std::vector<std::uint8_t> cells;
    cells.reserve(line.size());
    for (const core::histentry& stone : line) {
        cells.push_back(library::packpoint(stone.x, stone.y));
    }
    return cells;
}

}  // namespace

bool Form1::readenginelimits(const library::engine::EngineSettings& file,
                             library::engine::Limits& limits) {
    library::engine::EngineSettings settings;
    if (const auto bad = windowengine(file, settings)) {
        message(*bad, QMessageBox::Warning);
        return false;
    }
    if (const auto own = bookrule()) {
        settings.rule = own;  // the book's before the settings', as the board judges it
    }
    limits = library::engine::limitsof(settings);
    return true;
}

void Form1::askengine(EngineThen then) {
    std::vector<core::histentry> line = board_.line();
    if (view_.phase != EngineView::Phase::none && board_.shows(view_.line)) {
        if (view_.phase == EngineView::Phase::thinking) {
            // Already asked: Shift+F5 or Ctrl+F5 now says what to do with its answer.
            if (then != EngineThen::look && view_.then != then) {
                view_.then = then;
                retitle();
            }
            return;
        }
        if (then == EngineThen::store) {
            storeenginescore();
            return;
        }
        if (then == EngineThen::add) {
            addenginemove();
            return;
        }
        // F5 on an answered position asks again, afresh.
    }
    stopengine();
    std::vector<std::uint8_t> cells = packedcells(line);
    const auto end = library::engine::firstend(cells, board_.rule());
    if (end && end->move < cells.size()) {
        message(enginepastend(*end, cells[end->move - 1]), QMessageBox::Information);
        return;
    }
    // As opening-book eval: a position whose last move ended the game is decided, and no engine
    // is asked (one would play on and score the winner's position lost): a five wins for the
    // player who made it, and under renju black's move onto a forbidden point loses at once.
    if (end) {
        view_.phase = EngineView::Phase::answered;
        view_.line = std::move(line);
        view_.score = end->foul == core::Forbidden::no ? 100 : 0;
        retitle();
        if (then == EngineThen::store) {
            storeenginescore();
        } else if (then == EngineThen::add) {
            addenginemove();
        }
        return;
    }

    auto read = library::engine::readengine(nullptr);
    if (const auto* fault = std::get_if<library::engine::CommandFault>(&read)) {
        message(enginecommandfault(*fault), QMessageBox::Warning);
        return;
    }
    const auto& use = std::get<library::engine::EngineUse>(read);
    if (!use.engine) {
        message(noengine(library::engine::settingfile(), library::engine::installedengine()),
                QMessageBox::Information);
        return;
    }
    library::engine::EngineSetup setup;
    setup.argv = use.engine->argv;
    setup.startlimit = enginestartlimit_;
    if (!readenginelimits(use.settings, setup.limits)) {
        return;
    }
    const QString name = QString::fromStdString(setup.argv[0]);
    if (const auto why = engine_.ask(setup, std::move(cells),
                                     [this](const EngineAsk::Outcome& o) { engineanswered(o); })) {
        message(enginefailure(name, use.engine->command, *why, true), QMessageBox::Warning);
        return;
    }
    view_.phase = EngineView::Phase::thinking;
    view_.line = std::move(line);
    view_.then = then;
    view_.name = name;
    view_.command = use.engine->command;
    retitle();
}

void Form1::engineanswered(const EngineAsk::Outcome& outcome) {
    if (!outcome.ok) {
        const EngineView view = std::move(view_);
        view_ = EngineView{};
        retitle();
        message(enginefailure(view.name, view.command, outcome.fault, outcome.starting),
                QMessageBox::Warning);
        return;
    }
    view_.phase = EngineView::Phase::answered;
    view_.best = outcome.answer.best;
    if (outcome.answer.winrate) {
        view_.score = library::engine::scoreforlastmove(*outcome.answer.winrate);
        view_.reply = library::engine::scoreofmove(*outcome.answer.winrate);
    }
    view_.badwinrate = outcome.answer.badwinrate;
    view_.bestline = outcome.answer.line;
    const library::Cell cell = library::unpackpoint(outcome.answer.best);
    board_.setenginemark(board::Board::EngineMark{
        view_.line, {static_cast<std::uint8_t>(cell.x), static_cast<std::uint8_t>(cell.y)}});
    board_.refreshscr();
    update();
    retitle();
    const EngineThen then = std::exchange(view_.then, EngineThen::look);
    if (then == EngineThen::store) {
        storeenginescore();
    } else if (then == EngineThen::add) {
        addenginemove();
    }
}

void Form1::storeenginescore() {
    if (!view_.score) {
        message(enginenoscore(view_.badwinrate), QMessageBox::Information);
        return;
    }
    // As a user would: the score onto the bar (and so into the text box), then the button.
    HScroll1->setValue(*view_.score);
    Command5_Click();
}

void Form1::addenginemove() {
    if (!view_.best) {
        // Answered without an engine: the game had ended, won (100) or, under renju, lost by a
        // forbidden move (0).
        message(enginewonnomove(view_.score == 0), QMessageBox::Information);
        return;
    }
    const std::uint8_t best = *view_.best;
    const library::Cell cell = library::unpackpoint(best);
    const std::int32_t held = core::childat(*state_, state_->curnode, cell.x, cell.y);
    // The line to the position followed, and the engine's move played from there as a click
    // would play it: one change of the history when it is new.
    std::vector<board::Board::LineMove> moves;
    for (const core::histentry& stone : view_.line) {
        moves.push_back({stone.x, stone.y, std::nullopt});
    }
    const int score = view_.reply.value_or(HScroll1->value());
    const std::optional<int> engine = view_.reply;
    moves.push_back({static_cast<std::uint8_t>(cell.x), static_cast<std::uint8_t>(cell.y),
                     static_cast<std::uint8_t>(score)});
    takesavedshape();
    const board::Press press = board_.playline(moves, HScroll1->value());
    if (press == board::Press::nochildslot || press == board::Press::norecord) {
        message(enginenoroom(press, best), QMessageBox::Information);
        return;
    }
    pressed(press);
    status_ =
        held > 0
            ? enginefollowed(best, state_->movelist[static_cast<std::size_t>(held)].score, engine)
            : engineadded(best, score, engine.has_value());
    update();
}

void Form1::enginesettings() {
    // No parent, like the message boxes: a child of the shown window was mapped unpainted. So
    // nothing gives the window the keyboard back when the dialog closes: it takes it itself.
    EngineDialog dialog(boxes_, nullptr, bookrule());
    if (dialog.exec() == QDialog::Accepted) {
        if (const auto chosen = dialog.bookrule(); chosen && chosen != bookrule()) {
            writebookrule(*chosen);
        }
        if (rule() != board_.rule()) {
            // The rule the board is judged by changed with it: its five and renju's marks.
            board_.setrule(rule());
            board_.refreshscr();
        }
        update();
    }
    activateWindow();
}

void Form1::drawengineline(QPainter& painter) const {
    // Any move stops the engine and forgets its answer (followposition), its line with it.
    if (view_.phase != EngineView::Phase::answered || view_.bestline.empty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(board::Surface::numberfont());
    // The first cell is the move of the side to play: black when the stones are even.
    const bool blackfirst = view_.line.size() % 2 == 0;
    for (std::size_t i = 0; i < view_.bestline.size(); ++i) {
        const library::Cell cell = library::unpackpoint(view_.bestline[i]);
        const bool black = (i % 2 == 0) == blackfirst;
        // Within the square of the engine's corner brackets, a pixel inside a stone's disc.
        const QRectF disc(board::engineleft(cell.x) + 0.5, board::engineleft(cell.y) + 0.5,
                          board::stonediameter - 1, board::stonediameter - 1);
        painter.setPen(QPen(QColor::fromRgb(board::enginecolour), 1.5));
        painter.setBrush(black ? enginelineblack : enginelinewhite);
        painter.drawEllipse(disc);
        painter.setPen(black ? Qt::white : Qt::black);
        painter.drawText(disc, Qt::AlignCenter, QString::number(view_.line.size() + i + 1));
    }
    painter.restore();
}

void Form1::escape() {
    if (view_.phase != EngineView::Phase::none) {
        stopengine();
    }
}

void Form1::stopengine() {
    engine_.stop();
    const bool marked = view_.best.has_value();
    view_ = EngineView{};
    board_.setenginemark(std::nullopt);
    if (marked) {
        board_.refreshscr();
        update();
    }
    retitle();
}

void Form1::followposition() {
    if (view_.phase != EngineView::Phase::none && !board_.shows(view_.line)) {
        stopengine();
    }
}

bool Form1::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        boardtip(static_cast<QHelpEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void Form1::boardtip(QHelpEvent* event) {
    const int x = board::cellat(event->pos().x() * double{board::twipsperpixel});
    const int y = board::cellat(event->pos().y() * double{board::twipsperpixel});
    QString text;
    QRect place;
    if (x >= 0 && y >= 0) {
        const core::EditorState& s = *state_;
        if (const int stone = s.board[x][y]; stone != 0) {
            if (const std::int32_t node = core::nodeofstone(s, stone); node > 0) {
                text = stonetip(stone, s.movelist[static_cast<std::size_t>(node)].score);
            }
        } else if (const std::int32_t child = core::childat(s, s.curnode, x, y); child > 0) {
            text = continuationtip(s.movelist[static_cast<std::size_t>(child)].score,
                                   core::linesthrough(s, child));
        }
        text = withnotes(text, x, y);
        // The tip goes when the pointer leaves the cell (pixels 27c + 2 to 27c + 28 are cell c).
        place = QRect(board::cellpixels * x + 2, board::cellpixels * y + 2, board::cellpixels,
                      board::cellpixels);
    } else if (status_.isEmpty() && event->pos().y() >= statustop &&
               event->pos().x() < board::picturesize) {
        // The line under the board shows the comment's first line: here it is whole.
        if (const library::MoveNote* note = currentnote(); note != nullptr && !note->comment.empty()) {
            text = commenttip(QString::fromStdString(note->comment));
            place = QRect(0, statustop, board::picturesize, board::clientheight - statustop);
        }
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return;
    }
    QToolTip::showText(event->globalPos(), text, this, place);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QPushButton*>(watched) != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                           key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        if (arrow && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            walk(key->key());
            return true;
        }
    }
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            return true;
        }
    }
    // Keys move the bar as on other desktops: Right, Down and Page Down towards 100.
    if (watched == HScroll1 && event->type() == QEvent::KeyPress) {
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left: action = QAbstractSlider::SliderSingleStepSub; break;
        case Qt::Key_Right: action = QAbstractSlider::SliderSingleStepAdd; break;
        case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
        case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
        case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
        case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
        default: break;
        }
        if (action != QAbstractSlider::SliderNoAction) {
            HScroll1->triggerAction(action);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::paintEvent(QPaintEvent*) {
    if (!qFuzzyCompare(devicePixelRatioF(), surface_.devicepixelratio())) {
        // Moved to a screen of another scale: redraw the board at its resolution.
        surface_.setdevicepixelratio(devicePixelRatioF());
        board_.refreshscr();
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), surface_.image());
    drawengineline(p);
    // The band under the column letters is the one place the fixed layout leaves free; the
    // words are drawn over the window there, never into the board's picture: what the last
    // action said, else the current move's comment.
    const QString line = !status_.isEmpty() ? status_ : commentline();
    if (!line.isEmpty()) {
        const QRect band(board::firstline, statustop, board::picturesize - board::firstline,
                         board::clientheight - statustop);
        p.setFont(controlfont());
        p.setPen(Qt::black);
        p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(line, Qt::ElideRight, band.width()));
    }
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    board_.pointermoved(at.x() * board::twipsperpixel, at.y() * board::twipsperpixel);
}

void Form1::mousePressEvent(QMouseEvent* event) {
    takesavedshape();  // a press may enter a move
    // Ctrl+left press on a stone with stones after it jumps back to it; anywhere else it is a
    // left press like any other (a stone on an empty cell, nothing on the last stone).
    if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier)) {
        if (const board::Press jumped = board_.jumppressed(); jumped != board::Press::ignored) {
            pressed(jumped);
            return;
        }
    }
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton: button = board::leftbutton; break;
    case Qt::RightButton: button = board::rightbutton; break;
    case Qt::MiddleButton: button = board::middlebutton; break;
    default: break;
    }
    pressed(board_.pointerpressed(button, HScroll1->value()));
}

// Keys a control with the focus does not use itself come here: the text box keeps Backspace,
// Home, End, Left, Right and Delete for editing (and Up and Down, see eventFilter), the scroll bar
// keeps the arrows, Page Up, Page Down, Home and End; the buttons use none of them (their arrows
// come through eventFilter).
void Form1::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier || !walk(event->key())) {
        QWidget::keyPressEvent(event);
    }
}

bool Form1::walk(int key) {
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Left: pressed(board_.takebackto(state_->moveno - 2)); return true;
    case Qt::Key_Home: pressed(board_.takebackto(0)); return true;
    case Qt::Key_Right: pressed(board_.followbest()); return true;
    case Qt::Key_End: pressed(board_.followtoend()); return true;
    case Qt::Key_Up: pressed(board_.sibling(-1)); return true;
    case Qt::Key_Down: pressed(board_.sibling(1)); return true;
    case Qt::Key_Delete: Command7_Click(); return true;
    default: return false;
    }
}

}  // namespace ui
