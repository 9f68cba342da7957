#pragma once
// TFrmGetInvoiceType: picks an invoice type and keeps the list of types (add, modify, delete).
// changed() tells the caller to reload its own list of types.
#include "shell/base_form.h"

class QListWidget;
class QPushButton;

class TFrmGetInvoiceType : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmGetInvoiceType(QWidget* parent = nullptr);
    QString pickedType() const;
    bool changed() const { return m_changed; }
    void reload();
    void addType();
    void modifyType();
    void deleteType();

    QListWidget* DBGrid1;
    QPushButton *BtnNew, *BtnEdit, *BtnDelete;

private:
    bool m_changed = false;
};
