#pragma once
// What an operator may not see in a data view's column, and what the statement reads instead:
// NULL for a value a price right hides, "***" for a text of an encrypted item or of another
// operator's customer or supplier. The masks are applied by the statement itself, so hidden
// values never leave the server.
#include <QString>

struct RecUSER;
namespace db {
class Connection;
}

enum class Hidden { Never, SellingPrice, Cost, Profit, Royalty, EncryptedItem, OthersSupplier, OthersCustomer };

// A value hidden by a price right. Profit (and its rate, and the commission computed from it) is
// hidden by either right: beside the cost it gives the amount without tax, beside the amount the cost.
bool PriceHidden(Hidden hidden, const RecUSER& user);

// `source` with the text masks applied; `customerColumn` is the customer code of the rows read
// ("tmpxsd.CustomerNO"). Joins the masks name: wz (items), gfdw (suppliers), customer.
QString TextMaskedSource(Hidden hidden, const QString& source, const RecUSER& user, const db::Connection* connection,
                         const QString& customerColumn);
