#include "shell/ui/MessageGridModel.h"
#include "data/QVdataServices.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/ImageRegistry.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/uProfileGlobals.h"
#include "settings/LiveSettings.h"
#include "shared/KDateUtils.h"
#include "shared/KFileRoutine.h"
#include "shared/KMailRoutine.h"
#include "shared/KRoutine.h"
#include <QColor>
#include <QFont>
#include <cmath>

namespace {

QString OneLine(const QString &memo)
{
    QString text = memo;
    // Blanks and line breaks off both ends, inner line breaks as ", ".
    while (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char('\r') ||
                               text.front() == QLatin1Char('\n')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\r') ||
                               text.back() == QLatin1Char('\n')))
        text.chop(1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    return text;
}

QColor ColourOf(int bgr)
{
    // Stored colours are Windows colour values (red in the low byte).
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

QString FormatRecipientCellText(const QString &Text, bool AddComma, bool ShowAddress)
{
    TSmtpAddress address;
    SetSmtpAddressFromText(address, Text);
    QString result;
    if (!address.Name.isEmpty())
        result = ShowAddress ? FormatSmtpAddress(address) : address.Name;
    else
        result = address.Address;
    if (AddComma && !result.isEmpty())
        result += QStringLiteral(", ");
    return result;
}

QString RecipientsCellText(const QString &Value, bool ShowAddress)
{
    QString text = Value;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (!text.contains(QLatin1Char('\n')))
        return FormatRecipientCellText(text, false, ShowAddress);
    QString result;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        result += FormatRecipientCellText(line, true, ShowAddress);
    }
    result.chop(2);
    return result;
}

QString SenderCellText(const QString &Address, const QString &Name, bool NameColumnVisible, bool ShowAddress)
{
    if (NameColumnVisible || Name.isEmpty())
        return Address;
    return ShowAddress ? FormatNameAddress(Address, Name) : Name;
}

QString CustomFieldCellText(const QString &Memo, const QString &Name)
{
    const QString text = QStringLiteral("\r\n") + Memo + QStringLiteral("\r\n");
    const QString key = QStringLiteral("\r\n") + Name + QLatin1Char('=');
    const int at = UpperCase(text).indexOf(UpperCase(key));
    if (at < 0 || Name.isEmpty())
        return QString();
    const int start = at + key.size();
    const int end = text.indexOf(QStringLiteral("\r\n"), start);
    return text.mid(start, end - start);
}

QString DueDateCellText(const QVariant &Value, TDateTime Today)
{
    if (Value.isNull())
        return QString();
    bool ok = false;
    const double date = Value.toDouble(&ok);
    if (!ok)
        return Value.toString();
    if (date == 0)
        return QString();
    if (std::floor(date) == NoDueDate)
        return QStringLiteral("None");
    return RelativeDayText(date, Today);
}

int MessageGlyphImage(TGridView View, int Status, int HistoryCode, int Flag, bool FlagColumnVisible,
                      bool SendingPaused, bool &Reminder)
{
    Reminder = false;
    if (View == TGridView::History && HistoryCode != 0)
        return HistoryCodeImageIndex(HistoryCode);
    if (View == TGridView::Outbox || View == TGridView::History) {
        if (SendingPaused)
            return 94;
        if (Status == 5)
            return 23;
        if (Status == 9)
            return 100;
        return 115;
    }
    if (Status == 0)
        return 167;
    if (Status == 3) {
        if (!FlagColumnVisible && Flag > 0) {
            Reminder = true;
            return Flag - 1;
        }
        return 149;
    }
    return 168;
}

int ContactGlyphImage(TDateTime UserSentDate, int AdminSentCount, TDateTime Now, int ExpiredMonths, int Star1,
                      int Star2)
{
    if (UserSentDate > 0 && UserSentDate < Now - 30.0 * ExpiredMonths)
        return 97;
    if (AdminSentCount == 0)
        return 118;
    if (AdminSentCount < Star1)
        return 117;
    if (AdminSentCount < Star2)
        return 119;
    return 127;
}

// ---------------------------------------------------------------------------

TTableGridModel::TTableGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TTableGridModel::SetTable(Table *table, const QVector<TGridColumn> &columns, TGridView view)
{
    beginResetModel();
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    m_columns = columns;
    m_view = view;
    m_fieldIndex.clear();
    for (const TGridColumn &c : m_columns) {
        int index = -1;
        if (table && !c.Field.isEmpty()) {
            const Field f = table->FindField(c.Field);
            index = f.IsValid() ? f.Index() : -1;
        }
        m_fieldIndex.append(index);
    }
    m_rows = (table && table->Active()) ? table->RecordCount() : 0;
    if (table) {
        connect(table, &Table::DataSetChanged, this, &TTableGridModel::tableChanged);
        connect(table, &Table::CurrentChanged, this, [this] {
            // The current record's values may have changed: repaint its row.
            const int row = m_table && m_table->Active() ? RowOfKey(m_table->CurrentKey()) : -1;
            if (row >= 0 && !m_columns.isEmpty())
                Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        });
        connect(table, &QObject::destroyed, this, [this] { SetTable(nullptr, m_columns, m_view); });
    }
    endResetModel();
}

void TTableGridModel::tableChanged()
{
    beginResetModel();
    m_rows = (m_table && m_table->Active()) ? m_table->RecordCount() : 0;
    endResetModel();
}

void TTableGridModel::Refresh()
{
    if (m_table && m_table->Active())
        m_table->Refresh();
    tableChanged();
}

int TTableGridModel::ColumnByName(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Name == name)
            return i;
    return -1;
}

int TTableGridModel::RowOfKey(qint64 key) const
{
    if (!m_table || !m_table->Active() || key < 0)
        return -1;
    const int recNo = m_table->RecNoOfKey(key);
    return recNo > 0 && recNo <= m_rows ? recNo - 1 : -1;
}

qint64 TTableGridModel::KeyOfRow(int row) const
{
    if (!m_table || !m_table->Active() || row < 0 || row >= m_rows)
        return -1;
    return m_table->KeyAt(row + 1);
}

int TTableGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TTableGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

Qt::ItemFlags TTableGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant TTableGridModel::value(int row, int column) const
{
    if (!m_table || !m_table->Active() || row < 0 || row >= m_rows || column < 0 || column >= m_columns.size())
        return QVariant();
    const int field = m_fieldIndex.value(column, -1);
    if (field < 0)
        return QVariant();
    try {
        return const_cast<Table *>(m_table.data())->ValueAt(row + 1, field);
    } catch (...) {
        return QVariant();
    }
}

QVariant TTableGridModel::fieldValue(int row, const QString &field) const
{
    if (!m_table || !m_table->Active() || row < 0 || row >= m_rows)
        return QVariant();
    Table *table = const_cast<Table *>(m_table.data());
    const Field f = table->FindField(field);
    if (!f.IsValid())
        return QVariant();
    try {
        return table->ValueAt(row + 1, f.Index());
    } catch (...) {
        return QVariant();
    }
}

bool TTableGridModel::senderNameVisible() const
{
    const int column = ColumnByName(QStringLiteral("dxgMessagesSenderFullName"));
    return column >= 0 && m_columns[column].Visible;
}

bool TTableGridModel::columnVisible(TGridCellKind kind) const
{
    for (const TGridColumn &c : m_columns)
        if (c.Kind == kind)
            return c.Visible;
    return false;
}

int TTableGridModel::glyphImage(int row, int column, bool &reminder) const
{
    reminder = false;
    const TGridColumn &c = m_columns[column];
    const QVariant v = value(row, column);
    switch (c.Kind) {
    case TGridCellKind::MessageGlyph: {
        const int flag = fieldValue(row, QStringLiteral("Flag")).toInt();
        const int status = m_view == TGridView::History ? fieldValue(row, QStringLiteral("Status")).toInt()
                                                        : v.toInt();
        const int code = m_view == TGridView::History ? v.toInt() : 0;
        return MessageGlyphImage(m_view, status, code, flag, columnVisible(TGridCellKind::Flag),
                                 Options().PauseMessageSending, reminder);
    }
    case TGridCellKind::Attachments: {
        const QString text = v.toString();
        return !text.isEmpty() && text != QLatin1String("0") ? 82 : -1;
    }
    case TGridCellKind::Urgent:
        return StringToBooleanDef(v.toBool() ? QStringLiteral("True") : v.toString(), false) ? 79 : -1;
    case TGridCellKind::Flag: {
        const int flag = v.toInt();
        reminder = true;
        return flag > 0 ? flag - 1 : -1;
    }
    case TGridCellKind::ContactGlyph:
        return ContactGlyphImage(fieldValue(row, QStringLiteral("UserSentDate")).toDouble(),
                                 fieldValue(row, QStringLiteral("AdminSentCount")).toInt(), Now(),
                                 Options().ExpiredUserStatusMonths, Options().StarStatus1Star,
                                 Options().StarStatus2Star);
    default:
        return -1;
    }
}

QString TTableGridModel::CellText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const TGridColumn &c = m_columns[column];
    const QVariant v = value(row, column);
    const bool showAddress = Options().chkDisplayEmailInFromColumn;
    switch (c.Kind) {
    case TGridCellKind::MessageGlyph:
    case TGridCellKind::Attachments:
    case TGridCellKind::Urgent:
    case TGridCellKind::Flag:
    case TGridCellKind::ContactGlyph:
        return QString();
    case TGridCellKind::Memo:
        return OneLine(v.toString());
    case TGridCellKind::Date: {
        const double date = v.toDouble();
        return date == 0 ? QString() : DateTimeToStr(date);
    }
    case TGridCellKind::Sender:
        return SenderCellText(v.toString(), fieldValue(row, QStringLiteral("SenderFullName")).toString(),
                              senderNameVisible(), showAddress);
    case TGridCellKind::Recipients:
        return RecipientsCellText(v.toString(), showAddress);
    case TGridCellKind::Size:
        return FormatFileSize(StrToIntDef(v.toString(), 0), 1);
    case TGridCellKind::Profile: {
        bool ok = false;
        const int profile = v.toString().toInt(&ok);
        if (!ok || profile < 0)
            return Options().DefaultProfile;
        return profile == 0 ? QString() : GetProfileName(profile);
    }
    case TGridCellKind::DueDate:
        return c.Field.isEmpty() ? QString() : DueDateCellText(v, Now());
    case TGridCellKind::CustomField:
        return CustomFieldCellText(v.toString(), c.Caption);
    case TGridCellKind::Text:
        break;
    }
    return v.toString();
}

bool TTableGridModel::rowBold(int row) const
{
    switch (m_view) {
    case TGridView::Outbox:
        return true;
    case TGridView::Inbox:
    case TGridView::Pending:
        return fieldValue(row, QStringLiteral("Status")).toInt() == 0 ||
               rowColour(row).isValid();
    default:
        return false;
    }
}

QVariant TTableGridModel::rowColour(int row) const
{
    const LiveSettings &options = Options();
    const TDateTime now = Now();
    if (m_view == TGridView::Pending && options.PendingMessageOverdueColor != clNone) {
        const double due = fieldValue(row, QStringLiteral("PendingDueDate")).toDouble();
        if (due > 0 && due < now)
            return ColourOf(options.PendingMessageOverdueColor);
    }
    if (m_view == TGridView::Inbox && options.GetReplyOverdueColor() != clNone) {
        const double date = fieldValue(row, QStringLiteral("Date")).toDouble();
        if (date > 0 && date < now - options.GetReplyOverdueDays())
            return ColourOf(options.GetReplyOverdueColor());
    }
    return QVariant();
}

QVariant TTableGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return CellText(row, column);
    case Qt::EditRole:
        return value(row, column);
    case Qt::DecorationRole: {
        bool reminder = false;
        const int image = glyphImage(row, column, reminder);
        if (image < 0)
            return QVariant();
        return ImageRegistry::Icon(reminder ? ImageList::Reminder : ImageList::Grid, image);
    }
    case Qt::FontRole: {
        if (m_view == TGridView::Contacts || !rowBold(row))
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
        return m_view == TGridView::Contacts ? QVariant() : rowColour(row);
    case KeyRole:
        return KeyOfRow(row);
    default:
        return QVariant();
    }
}

QVariant TTableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TGridColumn &c = m_columns[section];
    if (role == Qt::DisplayRole) {
        const bool glyph = c.Kind == TGridCellKind::MessageGlyph || c.Kind == TGridCellKind::ContactGlyph;
        return c.HeaderImage >= 0 || glyph ? QString() : c.Caption;
    }
    if (role == Qt::DecorationRole && c.HeaderImage >= 0)
        return ImageRegistry::Icon(ImageList::Grid, c.HeaderImage);
    if (role == Qt::ToolTipRole)
        return c.Caption;
    return QVariant();
}
