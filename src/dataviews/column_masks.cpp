/*
 * Decides which price values an operator's rights hide. It also wraps a column's SQL expression in
 * an if() that shows "***" for encrypted items, or for suppliers and customers owned by another
 * operator.
 */
#include "dataviews/column_masks.h"

#include "core/db/sql.h"
#include "core/rec_user.h"

bool PriceHidden(Hidden hidden, const RecUSER& user)
{
    switch (hidden) {
    case Hidden::SellingPrice:
        return user.HideSellingPrice;
    case Hidden::Cost:
        return user.HidePrice;
    case Hidden::Profit:
    case Hidden::Royalty:
        // Profit and royalty are hidden when either price right is set.
        return user.HidePrice || user.HideSellingPrice;
    default:
        return false;
    }
}

QString TextMaskedSource(Hidden hidden, const QString& source, const RecUSER& user, const db::Connection* connection,
                         const QString& customerColumn)
{
    // Owners are compared by the column's collation, which ignores case as the login does.
    switch (hidden) {
    case Hidden::EncryptedItem:
        if (user.HideEncryptGoods)
            return QStringLiteral("if(ifnull(wz.encrypt,0)<>0,\"***\",%1)").arg(source);
        break;
    case Hidden::OthersSupplier:
        // Rows without a supplier code stay visible, and the user name is written as a string
        // literal for the connection.
        if (user.ViewSelfSupplier)
            return QStringLiteral("if(ifnull(wz.SupplierNo,\"\")<>\"\" and not (ifnull(gfdw.Owner,\"\")=%1),\"***\",%2)")
                .arg(db::sql::text(connection, user.UserName), source);
        break;
    case Hidden::OthersCustomer:
        if (user.ViewSelfCustomer)
            return QStringLiteral("if(ifnull(%1,\"\")<>\"\" and not (ifnull(customer.Owner,\"\")=%2),\"***\",%3)")
                .arg(customerColumn, db::sql::text(connection, user.UserName), source);
        break;
    default:
        break;
    }
    // Never, and any kind whose right is not set, returns the expression unchanged.
    return source;
}
