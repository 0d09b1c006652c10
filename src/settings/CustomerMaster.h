#pragma once
// The customer table CustomerMast: its one writer is the customer master
// window; these are the reads and writes it runs, without the window.
#include <QString>

namespace CustomerStore {

struct Customer {
    qint64 id = 0;          // CustomerId, given by the database on insert
    QString name;           // CustomerName
    QString addLine1;
    QString addLine2;
    QString city;
    QString zip;
    QString country;
    QString phone;
    QString fax;
    QString email;
    QString comments;
};

// Reads one customer (a Null column as ""); false when there is none.
bool LoadCustomer(qint64 id, Customer& customer);

// True when another customer than `exceptId` has the name, compared without
// the blanks around it and in any letter case.
bool NameTaken(const QString& name, qint64 exceptId = 0);

// Adds a customer, values as typed; returns its id. A name that another
// customer has is refused (error 3022) and nothing is written.
qint64 InsertCustomer(const Customer& customer);
// Writes every field of customer `customer.id`, with the same refusal.
void UpdateCustomer(const Customer& customer);

// True when a customer offer names the customer.
bool HasOffers(qint64 id);
// Deletes the customer.
void DeleteCustomer(qint64 id);

// The digits 0 to 9 of the text, in their order (the phone field's filter).
QString DigitsOnly(const QString& text);

}  // namespace CustomerStore
