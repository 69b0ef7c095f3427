#pragma once
// The file dialogs' list with its dates and sizes as the user's language writes them. Qt's file
// list writes them as the system does, so a German choice on an English desktop showed "16 Dec 2026"
// beside German captions, and the other way round.
#include <QIdentityProxyModel>

namespace qhs::ui {

class FileListInLanguage : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace qhs::ui
