-- Songda company database: creates every table of one company account and the rows
-- a new company starts with. Run it inside the (empty) database of the account.
SET NAMES utf8mb4;

-- Units of measure.
DROP TABLE IF EXISTS `dw`;
CREATE TABLE `dw` (
  `Unit` varchar(20) NOT NULL,
  PRIMARY KEY (`Unit`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Tax rates as fractions (0.13 = 13 %).
DROP TABLE IF EXISTS `taxrate`;
CREATE TABLE `taxrate` (
  `TaxRate` decimal(48,8) NOT NULL DEFAULT 0,
  PRIMARY KEY (`TaxRate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Currencies.
DROP TABLE IF EXISTS `currency`;
CREATE TABLE `currency` (
  `Currency` varchar(20) NOT NULL,
  PRIMARY KEY (`Currency`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Ways of dispatch.
DROP TABLE IF EXISTS `fyfs`;
CREATE TABLE `fyfs` (
  `WayOfDispatch` varchar(50) NOT NULL,
  PRIMARY KEY (`WayOfDispatch`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Ways of sale.
DROP TABLE IF EXISTS `xsfs`;
CREATE TABLE `xsfs` (
  `WayOfSale` varchar(50) NOT NULL,
  PRIMARY KEY (`WayOfSale`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Invoice types.
DROP TABLE IF EXISTS `invoicetype`;
CREATE TABLE `invoicetype` (
  `invoicetype` varchar(50) NOT NULL,
  PRIMARY KEY (`invoicetype`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Item classes: ten digits, five levels of two digits, 0000000000 is the root.
DROP TABLE IF EXISTS `fl`;
CREATE TABLE `fl` (
  `ClassificationCode` varchar(10) NOT NULL,
  `ClassificationName` varchar(20) DEFAULT NULL,
  PRIMARY KEY (`ClassificationCode`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Supplier regions, coded like the item classes.
DROP TABLE IF EXISTS `dqfl`;
CREATE TABLE `dqfl` (
  `RegionalCode` varchar(10) NOT NULL,
  `RegionName` varchar(20) DEFAULT NULL,
  PRIMARY KEY (`RegionalCode`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Customer regions, coded like the item classes.
DROP TABLE IF EXISTS `dqfl_cus`;
CREATE TABLE `dqfl_cus` (
  `RegionalCode` varchar(10) NOT NULL,
  `RegionName` varchar(20) DEFAULT NULL,
  PRIMARY KEY (`RegionalCode`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Departments.
DROP TABLE IF EXISTS `bm`;
CREATE TABLE `bm` (
  `DepartmentNO` char(2) NOT NULL,
  `DepartmentName` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`DepartmentNO`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Employees. The column addess holds the home address.
DROP TABLE IF EXISTS `person`;
CREATE TABLE `person` (
  `WorkingNO` varchar(4) NOT NULL DEFAULT '',
  `Name` varchar(50) DEFAULT NULL,
  `Sex` varchar(10) DEFAULT NULL,
  `Position` varchar(50) DEFAULT NULL,
  `DepartmentNO` char(2) NOT NULL,
  `addess` varchar(255) DEFAULT NULL,
  `phone` varchar(50) DEFAULT NULL,
  `idcard` varchar(30) DEFAULT NULL,
  `email` varchar(100) DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  `block` tinyint DEFAULT 0,
  `photograph` longblob,
  `photograph_thumb` longblob,
  PRIMARY KEY (`WorkingNO`),
  KEY `idx_person_department` (`DepartmentNO`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files attached to employees.
DROP TABLE IF EXISTS `attachments_person`;
CREATE TABLE `attachments_person` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `WorkingNO` varchar(254) NOT NULL DEFAULT '',
  `FileName` varchar(255) DEFAULT NULL,
  `FileBody` longblob,
  PRIMARY KEY (`ID`),
  KEY `idx_attachments_person_owner` (`WorkingNO`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The own company. The program uses the first row.
DROP TABLE IF EXISTS `ourcompany`;
CREATE TABLE `ourcompany` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `CropName` varchar(100) DEFAULT NULL,
  `Address` varchar(255) DEFAULT NULL,
  `Tel` varchar(50) DEFAULT NULL,
  `Fax` varchar(50) DEFAULT NULL,
  `ZIPCode` varchar(20) DEFAULT NULL,
  `TaxNo` varchar(50) DEFAULT NULL,
  `BankOfDeposit` varchar(100) DEFAULT NULL,
  `AccountNo` varchar(50) DEFAULT NULL,
  `Contact` varchar(50) DEFAULT NULL,
  `Contact_Tel` varchar(50) DEFAULT NULL,
  `Email` varchar(100) DEFAULT NULL,
  `QQ` varchar(50) DEFAULT NULL,
  `Memo` varchar(255) DEFAULT NULL,
  PRIMARY KEY (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Further contacts of the own company.
DROP TABLE IF EXISTS `other_contact_ourcompany`;
CREATE TABLE `other_contact_ourcompany` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `Contact` varchar(50) DEFAULT NULL,
  `Mobile` varchar(50) DEFAULT NULL,
  `Tel` varchar(50) DEFAULT NULL,
  `Fax` varchar(50) DEFAULT NULL,
  `Address` varchar(255) DEFAULT NULL,
  `ZIPCode` varchar(20) DEFAULT NULL,
  `QQ` varchar(50) DEFAULT NULL,
  `Email` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Customers. Owner is the user name of the operator who registered the record.
DROP TABLE IF EXISTS `customer`;
CREATE TABLE `customer` (
  `CustomerNO` varchar(6) NOT NULL,
  `CropName` varchar(100) DEFAULT NULL,
  `Address` varchar(255) DEFAULT NULL,
  `ZIPCode` varchar(20) DEFAULT NULL,
  `Tel` varchar(50) DEFAULT NULL,
  `Fax` varchar(50) DEFAULT NULL,
  `TaxNo` varchar(50) DEFAULT NULL,
  `BankOfDeposit` varchar(100) DEFAULT NULL,
  `AccountNO` varchar(50) DEFAULT NULL,
  `Contact` varchar(50) DEFAULT NULL,
  `Contact_Tel` varchar(50) DEFAULT NULL,
  `Email` varchar(100) DEFAULT NULL,
  `QQ` varchar(50) DEFAULT NULL,
  `web` varchar(255) DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  `RegionalCode` varchar(10) DEFAULT '0000000000',
  `Owner` varchar(50) DEFAULT NULL,
  `RegistDate` datetime DEFAULT NULL,
  `Block` tinyint DEFAULT 0,
  PRIMARY KEY (`CustomerNO`),
  KEY `idx_customer_region` (`RegionalCode`),
  KEY `idx_customer_owner` (`Owner`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Suppliers. Owner is the user name of the operator who registered the record.
DROP TABLE IF EXISTS `gfdw`;
CREATE TABLE `gfdw` (
  `SupplierNo` varchar(6) NOT NULL,
  `CropName` varchar(100) DEFAULT NULL,
  `Address` varchar(255) DEFAULT NULL,
  `ZIPCode` varchar(20) DEFAULT NULL,
  `Tel` varchar(50) DEFAULT NULL,
  `Fax` varchar(50) DEFAULT NULL,
  `TaxNo` varchar(50) DEFAULT NULL,
  `BankOfDeposit` varchar(100) DEFAULT NULL,
  `AccountNO` varchar(50) DEFAULT NULL,
  `Contact` varchar(50) DEFAULT NULL,
  `Contact_Tel` varchar(50) DEFAULT NULL,
  `Email` varchar(100) DEFAULT NULL,
  `QQ` varchar(50) DEFAULT NULL,
  `web` varchar(255) DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  `RegionalCode` varchar(10) DEFAULT '0000000000',
  `Owner` varchar(50) DEFAULT NULL,
  `RegistDate` datetime DEFAULT NULL,
  `Block` tinyint DEFAULT 0,
  PRIMARY KEY (`SupplierNo`),
  KEY `idx_gfdw_region` (`RegionalCode`),
  KEY `idx_gfdw_owner` (`Owner`),
  KEY `idx_gfdw_block` (`Block`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Further contacts of customers.
DROP TABLE IF EXISTS `other_contact_customer`;
CREATE TABLE `other_contact_customer` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `CustomerNO` varchar(6) NOT NULL,
  `Contact` varchar(50) DEFAULT NULL,
  `Mobile` varchar(50) DEFAULT NULL,
  `Tel` varchar(50) DEFAULT NULL,
  `Fax` varchar(50) DEFAULT NULL,
  `Address` varchar(255) DEFAULT NULL,
  `ZIPCode` varchar(20) DEFAULT NULL,
  `QQ` varchar(50) DEFAULT NULL,
  `Email` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `idx_other_contact_customer_owner` (`CustomerNO`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Further bank accounts of customers.
DROP TABLE IF EXISTS `other_account_customer`;
CREATE TABLE `other_account_customer` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `CustomerNO` varchar(6) NOT NULL,
  `BankOfDeposit` varchar(100) DEFAULT NULL,
  `AccountNo` varchar(50) DEFAULT NULL,
  `AccountName` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `idx_other_account_customer_owner` (`CustomerNO`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files attached to customers.
DROP TABLE IF EXISTS `attachments_customer`;
CREATE TABLE `attachments_customer` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `CustomerNO` varchar(6) NOT NULL,
  `FileName` varchar(255) DEFAULT NULL,
  `FileBody` longblob,
  PRIMARY KEY (`ID`),
  KEY `idx_attachments_customer_owner` (`CustomerNO`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Further contacts of suppliers.
DROP TABLE IF EXISTS `other_contact_supplier`;
CREATE TABLE `other_contact_supplier` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `SupplierNo` varchar(6) NOT NULL,
  `Contact` varchar(50) DEFAULT NULL,
  `Mobile` varchar(50) DEFAULT NULL,
  `Tel` varchar(50) DEFAULT NULL,
  `Fax` varchar(50) DEFAULT NULL,
  `Address` varchar(255) DEFAULT NULL,
  `ZIPCode` varchar(20) DEFAULT NULL,
  `QQ` varchar(50) DEFAULT NULL,
  `Email` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `idx_other_contact_supplier_owner` (`SupplierNo`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Further bank accounts of suppliers.
DROP TABLE IF EXISTS `other_account_supplier`;
CREATE TABLE `other_account_supplier` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `SupplierNo` varchar(6) NOT NULL,
  `BankOfDeposit` varchar(100) DEFAULT NULL,
  `AccountNo` varchar(50) DEFAULT NULL,
  `AccountName` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `idx_other_account_supplier_owner` (`SupplierNo`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files attached to suppliers.
DROP TABLE IF EXISTS `attachments_supplier`;
CREATE TABLE `attachments_supplier` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `SupplierNo` varchar(6) NOT NULL,
  `FileName` varchar(255) DEFAULT NULL,
  `FileBody` longblob,
  PRIMARY KEY (`ID`),
  KEY `idx_attachments_supplier_owner` (`SupplierNo`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Items. SellingPrice includes tax, UnitPrice is the purchase price, TaxRate is a fraction.
DROP TABLE IF EXISTS `wz`;
CREATE TABLE `wz` (
  `PartNumber` varchar(13) NOT NULL DEFAULT '',
  `Name` varchar(50) DEFAULT NULL,
  `Specification` varchar(50) DEFAULT NULL,
  `description1` varchar(50) DEFAULT NULL,
  `description2` varchar(50) DEFAULT NULL,
  `description3` varchar(50) DEFAULT NULL,
  `Unit` varchar(20) DEFAULT NULL,
  `QtyDescMode` int DEFAULT 0,
  `UnitPrice` decimal(48,8) DEFAULT 0,
  `SellingPrice` decimal(48,8) DEFAULT 0,
  `TaxRate` decimal(48,8) DEFAULT 0,
  `ProfitRate` decimal(48,8) DEFAULT 0,
  `RoyaltyType` int DEFAULT 0,
  `RoyaltyBase` decimal(48,8) DEFAULT 0,
  `RoyaltyRate` decimal(48,8) DEFAULT 0,
  `ProducingArea` varchar(50) DEFAULT NULL,
  `SupplierNO` varchar(6) DEFAULT NULL,
  `ClassificationCode` varchar(10) DEFAULT '0000000000',
  `PYCode` varchar(255) DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  `encrypt` tinyint DEFAULT 0,
  `block` tinyint DEFAULT 0,
  `L` decimal(48,8) DEFAULT 0,
  `W` decimal(48,8) DEFAULT 0,
  `H` decimal(48,8) DEFAULT 0,
  `BL` decimal(48,8) DEFAULT 0,
  `BW` decimal(48,8) DEFAULT 0,
  `BH` decimal(48,8) DEFAULT 0,
  `GrossWeight` decimal(48,8) DEFAULT 0,
  `NetWeight` decimal(48,8) DEFAULT 0,
  `CSize` decimal(48,8) DEFAULT 0,
  `BSize` decimal(48,8) DEFAULT 0,
  `Photograph` longblob,
  `Photograph_thumb` longblob,
  PRIMARY KEY (`PartNumber`),
  KEY `idx_wz_class` (`ClassificationCode`),
  KEY `idx_wz_supplier` (`SupplierNO`),
  KEY `idx_wz_block` (`block`),
  KEY `idx_wz_name` (`Name`),
  KEY `idx_wz_pycode` (`PYCode`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Unit chain of an item, largest unit first. TransRate = units of the next row in one unit of this row.
DROP TABLE IF EXISTS `uomtrans`;
CREATE TABLE `uomtrans` (
  `PartNumber` varchar(13) NOT NULL DEFAULT '',
  `ID` int NOT NULL,
  `MainUOM` tinyint DEFAULT 0,
  `MainDescUOM` tinyint DEFAULT 0,
  `UOMDescribe` varchar(20) DEFAULT NULL,
  `TransRate` decimal(48,8) DEFAULT 0,
  PRIMARY KEY (`PartNumber`,`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Prices of an item for one customer.
DROP TABLE IF EXISTS `cus_wz`;
CREATE TABLE `cus_wz` (
  `CustomerNO` varchar(6) NOT NULL,
  `PartNumber` varchar(13) NOT NULL DEFAULT '',
  `FCSalePrice` decimal(48,8) DEFAULT 0,
  `SalePrice` decimal(48,8) DEFAULT 0,
  `ProfitRate` decimal(48,8) DEFAULT 0,
  `Memo` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`CustomerNO`,`PartNumber`),
  KEY `idx_cus_wz_item` (`PartNumber`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Prices of an item by way of sale.
DROP TABLE IF EXISTS `xsfs_wz`;
CREATE TABLE `xsfs_wz` (
  `PartNumber` varchar(254) NOT NULL DEFAULT '',
  `WayOfSale` varchar(50) NOT NULL,
  `FCSalePrice` decimal(48,8) DEFAULT 0,
  `SalePrice` decimal(48,8) DEFAULT 0,
  `ProfitRate` decimal(48,8) DEFAULT 0,
  PRIMARY KEY (`PartNumber`,`WayOfSale`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Quantity promotions of an item. promotiontype is the way of sale they apply to.
DROP TABLE IF EXISTS `promotion_wz`;
CREATE TABLE `promotion_wz` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `PartNumber` varchar(254) NOT NULL DEFAULT '',
  `qty` decimal(48,8) DEFAULT 0,
  `fcprice` decimal(48,8) DEFAULT 0,
  `price` decimal(48,8) DEFAULT 0,
  `DR` decimal(48,8) DEFAULT 0,
  `promotionfrom` date DEFAULT NULL,
  `promotionend` date DEFAULT NULL,
  `promotiontype` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `idx_promotion_wz_item` (`PartNumber`,`promotiontype`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- History of selling prices.
DROP TABLE IF EXISTS `saleprice_his`;
CREATE TABLE `saleprice_his` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `partnumber` varchar(13) NOT NULL DEFAULT '',
  `ModifyDate` datetime DEFAULT NULL,
  `SalePrice` decimal(48,8) DEFAULT 0,
  `rate` decimal(48,8) DEFAULT 0,
  PRIMARY KEY (`ID`),
  KEY `idx_saleprice_his_item` (`partnumber`,`ModifyDate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- History of purchase prices.
DROP TABLE IF EXISTS `unitprice_his`;
CREATE TABLE `unitprice_his` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `partnumber` varchar(13) NOT NULL DEFAULT '',
  `ModifyDate` datetime DEFAULT NULL,
  `UnitPrice` decimal(48,8) DEFAULT 0,
  `rate` decimal(48,8) DEFAULT 0,
  PRIMARY KEY (`ID`),
  KEY `idx_unitprice_his_item` (`partnumber`,`ModifyDate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files attached to items.
DROP TABLE IF EXISTS `attachments`;
CREATE TABLE `attachments` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `partnumber` varchar(13) NOT NULL DEFAULT '',
  `FileName` varchar(255) DEFAULT NULL,
  `FileBody` longblob,
  PRIMARY KEY (`ID`),
  KEY `idx_attachments_owner` (`partnumber`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Delivery-note headers. A note is audited when KeepingAccountDate is not NULL.
DROP TABLE IF EXISTS `xsdhz`;
CREATE TABLE `xsdhz` (
  `VoucherNO` varchar(12) NOT NULL DEFAULT '',
  `ContractNo` varchar(12) DEFAULT NULL,
  `SaleDate` datetime DEFAULT NULL,
  `OperatDate` datetime DEFAULT NULL,
  `Currency` varchar(20) DEFAULT NULL,
  `ExchangeRate` decimal(48,8) DEFAULT 0,
  `TotalQuantity` decimal(48,8) DEFAULT 0,
  `TotalDA` decimal(48,8) DEFAULT 0,
  `NoTaxTotalAmount` decimal(48,8) DEFAULT 0,
  `TotalTax` decimal(48,8) DEFAULT 0,
  `TotalAmount` decimal(48,8) DEFAULT 0,
  `TotalCostAmount` decimal(48,8) DEFAULT 0,
  `CustomerNO` varchar(6) DEFAULT NULL,
  `Address` varchar(1024) DEFAULT NULL,
  `ArrivalsAddr` varchar(255) DEFAULT NULL,
  `Contact` varchar(50) DEFAULT NULL,
  `Contact_Tel` varchar(50) DEFAULT NULL,
  `WagonNo` varchar(50) DEFAULT NULL,
  `Saler` varchar(4) DEFAULT NULL,
  `WayOfSale` varchar(50) DEFAULT NULL,
  `ShipType` varchar(50) DEFAULT NULL,
  `Operator` varchar(50) DEFAULT NULL,
  `KAName` varchar(50) DEFAULT NULL,
  `KeepingAccountDate` datetime DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  `InvoiceType` varchar(50) DEFAULT NULL,
  `InvoiceDate` date DEFAULT NULL,
  `InvoiceNO` varchar(50) DEFAULT NULL,
  `InvoiceAmount` decimal(48,8) DEFAULT 0,
  `InvoiceMemo` varchar(255) DEFAULT NULL,
  `printdate` datetime DEFAULT NULL,
  `Reserved0` varchar(255) DEFAULT NULL,
  `Reserved1` varchar(255) DEFAULT NULL,
  `Reserved2` varchar(255) DEFAULT NULL,
  `Reserved3` varchar(255) DEFAULT NULL,
  `Reserved4` varchar(255) DEFAULT NULL,
  PRIMARY KEY (`VoucherNO`),
  KEY `idx_xsdhz_operatdate` (`OperatDate`),
  KEY `idx_xsdhz_saledate` (`SaleDate`,`CustomerNO`),
  KEY `idx_xsdhz_customer` (`CustomerNO`,`SaleDate`),
  KEY `idx_xsdhz_saler` (`Saler`),
  KEY `idx_xsdhz_kadate` (`KeepingAccountDate`),
  KEY `idx_xsdhz_operator` (`Operator`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Delivery-note lines. DR is the percentage charged (100 = no discount).
DROP TABLE IF EXISTS `xsd`;
CREATE TABLE `xsd` (
  `VoucherNO` varchar(12) NOT NULL DEFAULT '',
  `No` smallint NOT NULL,
  `PartNumber` varchar(13) NOT NULL DEFAULT '',
  `Quantity` decimal(48,8) DEFAULT 0,
  `FCNoTaxSalePrice` decimal(48,8) DEFAULT 0,
  `SalePrice` decimal(48,8) DEFAULT 0,
  `NoTaxSalePrice` decimal(48,8) DEFAULT 0,
  `TaxRate` decimal(48,8) DEFAULT 0,
  `DR` decimal(48,8) DEFAULT 0,
  `DRDesc` varchar(50) DEFAULT NULL,
  `DA` decimal(48,8) DEFAULT 0,
  `NoTaxAmount` decimal(48,8) DEFAULT 0,
  `Tax` decimal(48,8) DEFAULT 0,
  `ActualAmount` decimal(48,8) DEFAULT 0,
  `CostPrice` decimal(48,8) DEFAULT 0,
  `CostAmount` decimal(48,8) DEFAULT 0,
  `Promotioned` varchar(1) DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  `Reserved0` varchar(255) DEFAULT NULL,
  `Reserved1` varchar(255) DEFAULT NULL,
  `Reserved2` varchar(255) DEFAULT NULL,
  `Reserved3` varchar(255) DEFAULT NULL,
  `Reserved4` varchar(255) DEFAULT NULL,
  PRIMARY KEY (`VoucherNO`,`No`),
  KEY `idx_xsd_item` (`PartNumber`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files attached to notes. TableName is the header table of the note kind.
DROP TABLE IF EXISTS `attachments_voucher`;
CREATE TABLE `attachments_voucher` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `TableName` varchar(20) DEFAULT NULL,
  `VoucherNO` varchar(12) DEFAULT '',
  `FileName` varchar(255) DEFAULT NULL,
  `FileBody` longblob,
  PRIMARY KEY (`ID`),
  KEY `idx_attachments_voucher_owner` (`VoucherNO`,`TableName`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Sales-order headers.
DROP TABLE IF EXISTS `orderhz`;
CREATE TABLE `orderhz` (
  `VoucherNO` varchar(12) NOT NULL DEFAULT '',
  `OrderDate` datetime DEFAULT NULL,
  `CustomerNO` varchar(6) DEFAULT NULL,
  `Saler` varchar(4) DEFAULT NULL,
  `Currency` varchar(20) DEFAULT NULL,
  `ExchangeRate` decimal(48,8) DEFAULT 0,
  `TotalQuantity` decimal(48,8) DEFAULT 0,
  `TotalAmount` decimal(48,8) DEFAULT 0,
  `Operator` varchar(50) DEFAULT NULL,
  `OperatDate` datetime DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`VoucherNO`),
  KEY `idx_orderhz_customer` (`CustomerNO`),
  KEY `idx_orderhz_date` (`OrderDate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Quotation headers.
DROP TABLE IF EXISTS `quotationhz`;
CREATE TABLE `quotationhz` (
  `VoucherNO` varchar(12) NOT NULL DEFAULT '',
  `QuotationDate` datetime DEFAULT NULL,
  `CustomerNO` varchar(6) DEFAULT NULL,
  `Saler` varchar(4) DEFAULT NULL,
  `Currency` varchar(20) DEFAULT NULL,
  `ExchangeRate` decimal(48,8) DEFAULT 0,
  `TotalQuantity` decimal(48,8) DEFAULT 0,
  `TotalAmount` decimal(48,8) DEFAULT 0,
  `Operator` varchar(50) DEFAULT NULL,
  `OperatDate` datetime DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`VoucherNO`),
  KEY `idx_quotationhz_customer` (`CustomerNO`),
  KEY `idx_quotationhz_date` (`QuotationDate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Receipt headers.
DROP TABLE IF EXISTS `skdhz`;
CREATE TABLE `skdhz` (
  `VoucherNO` varchar(12) NOT NULL DEFAULT '',
  `ReceiptDate` datetime DEFAULT NULL,
  `CustomerNO` varchar(6) DEFAULT NULL,
  `Saler` varchar(4) DEFAULT NULL,
  `Currency` varchar(20) DEFAULT NULL,
  `ExchangeRate` decimal(48,8) DEFAULT 0,
  `TotalQuantity` decimal(48,8) DEFAULT 0,
  `TotalAmount` decimal(48,8) DEFAULT 0,
  `Operator` varchar(50) DEFAULT NULL,
  `OperatDate` datetime DEFAULT NULL,
  `Memo` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`VoucherNO`),
  KEY `idx_skdhz_customer` (`CustomerNO`),
  KEY `idx_skdhz_date` (`ReceiptDate`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Operators and their rights, one flag per right. UserName is compared case-insensitively.
DROP TABLE IF EXISTS `user`;
CREATE TABLE `user` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `UserName` varchar(50) NOT NULL,
  `PassWord` varchar(255) DEFAULT '',
  `Login` tinyint DEFAULT 0,
  `LoginDateTime` datetime DEFAULT NULL,
  `Version` varchar(50) DEFAULT NULL,
  `HideProhibited` tinyint DEFAULT 0,
  `GoodsInfo` tinyint DEFAULT 0,
  `GoodsInfoRead` tinyint DEFAULT 0,
  `SupplierInfo` tinyint DEFAULT 0,
  `SupplierInfoRead` tinyint DEFAULT 0,
  `CustomerInfo` tinyint DEFAULT 0,
  `CustomerInfoRead` tinyint DEFAULT 0,
  `DepAndStaffMaintenance` tinyint DEFAULT 0,
  `DepAndStaffMaintenanceRead` tinyint DEFAULT 0,
  `UserManagement` tinyint DEFAULT 0,
  `viewself` tinyint DEFAULT 0,
  `PrintAfterKA` tinyint DEFAULT 0,
  `Invoice` tinyint DEFAULT 0,
  `ViewSelfSupplier` tinyint DEFAULT 0,
  `ViewSelfCustomer` tinyint DEFAULT 0,
  `HideEncryptGoods` tinyint DEFAULT 0,
  `NoDuplicatePrint` tinyint DEFAULT 0,
  `NoReportDesign` tinyint DEFAULT 0,
  `CannotPrint` tinyint DEFAULT 0,
  `NoImporting` tinyint DEFAULT 0,
  `NoExporting` tinyint DEFAULT 0,
  `SystemSetup` tinyint DEFAULT 0,
  `Measurement` tinyint DEFAULT 0,
  `HidePrice` tinyint DEFAULT 0,
  `HideSellingPrice` tinyint DEFAULT 0,
  `DraftSellingBill` tinyint DEFAULT 0,
  `SellingBillManagement` tinyint DEFAULT 0,
  `KeepingAccountsOfSBill` tinyint DEFAULT 0,
  `SellingDetail` tinyint DEFAULT 0,
  `SellingSummary` tinyint DEFAULT 0,
  `CusSaleTotal` tinyint DEFAULT 0,
  `xsckflhz` tinyint DEFAULT 0,
  `NoEditSalePrice` tinyint DEFAULT 0,
  `NoEditDR` tinyint DEFAULT 0,
  `OperatingLog` tinyint DEFAULT 0,
  `LogManage` tinyint DEFAULT 0,
  PRIMARY KEY (`ID`),
  UNIQUE KEY `uq_user_name` (`UserName`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Access tokens of the mobile service. A row expires after 30 idle minutes.
DROP TABLE IF EXISTS `login`;
CREATE TABLE `login` (
  `token` varchar(36) NOT NULL,
  `userid` int NOT NULL,
  `LoginTime` datetime DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (`token`),
  KEY `idx_login_user` (`userid`),
  KEY `idx_login_time` (`LoginTime`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Received messages. read becomes 1 once the message is opened.
DROP TABLE IF EXISTS `inbox`;
CREATE TABLE `inbox` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `OwnerID` int NOT NULL,
  `SenderID` int DEFAULT NULL,
  `title` varchar(255) DEFAULT NULL,
  `datetime` datetime DEFAULT NULL,
  `read` tinyint DEFAULT 0,
  `body` mediumtext,
  PRIMARY KEY (`ID`),
  KEY `idx_inbox_owner` (`OwnerID`,`read`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Kept copies of sent messages.
DROP TABLE IF EXISTS `outbox`;
CREATE TABLE `outbox` (
  `ID` int NOT NULL AUTO_INCREMENT,
  `OwnerID` int NOT NULL,
  `ReceiverID` int DEFAULT NULL,
  `title` varchar(255) DEFAULT NULL,
  `datetime` datetime DEFAULT NULL,
  `body` mediumtext,
  PRIMARY KEY (`ID`),
  KEY `idx_outbox_owner` (`OwnerID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files of inbox messages. ID is the message's ID (read back from the message's insert); AttID is the file's own key.
DROP TABLE IF EXISTS `attachments_inbox`;
CREATE TABLE `attachments_inbox` (
  `AttID` char(36) NOT NULL DEFAULT uuid(),
  `ID` int NOT NULL,
  `FileName` varchar(255) DEFAULT NULL,
  `FileBody` longblob,
  PRIMARY KEY (`AttID`),
  KEY `idx_attachments_inbox_message` (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Files of outbox messages. ID is the message's ID (read back from the message's insert); AttID is the file's own key.
DROP TABLE IF EXISTS `attachments_outbox`;
CREATE TABLE `attachments_outbox` (
  `AttID` char(36) NOT NULL DEFAULT uuid(),
  `ID` int NOT NULL,
  `FileName` varchar(255) DEFAULT NULL,
  `FileBody` longblob,
  PRIMARY KEY (`AttID`),
  KEY `idx_attachments_outbox_message` (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Starting rows of a new company.
INSERT INTO `fl` (`ClassificationCode`,`ClassificationName`) VALUES
('0000000000','全部类别');

INSERT INTO `dqfl` (`RegionalCode`,`RegionName`) VALUES
('0000000000','全部地区');

INSERT INTO `dqfl_cus` (`RegionalCode`,`RegionName`) VALUES
('0000000000','全部地区');

INSERT INTO `ourcompany` (`ID`,`CropName`,`Address`) VALUES
(1,'','');

INSERT INTO `user` (`ID`,`UserName`,`PassWord`,`HideProhibited`,`GoodsInfo`,`GoodsInfoRead`,`SupplierInfo`,`SupplierInfoRead`,`CustomerInfo`,`CustomerInfoRead`,`DepAndStaffMaintenance`,`DepAndStaffMaintenanceRead`,`UserManagement`,`viewself`,`PrintAfterKA`,`Invoice`,`ViewSelfSupplier`,`ViewSelfCustomer`,`HideEncryptGoods`,`NoDuplicatePrint`,`NoReportDesign`,`CannotPrint`,`NoImporting`,`NoExporting`,`SystemSetup`,`Measurement`,`HidePrice`,`HideSellingPrice`,`DraftSellingBill`,`SellingBillManagement`,`KeepingAccountsOfSBill`,`SellingDetail`,`SellingSummary`,`CusSaleTotal`,`xsckflhz`,`NoEditSalePrice`,`NoEditDR`,`OperatingLog`,`LogManage`) VALUES
(1,'Administrator','',0,1,1,1,1,1,1,1,1,1,0,0,1,0,0,0,0,0,0,0,0,1,1,0,0,1,1,1,1,1,1,1,0,0,0,1);

INSERT INTO `dw` (`Unit`) VALUES
('个'),
('件'),
('箱'),
('盒'),
('包'),
('袋'),
('卷'),
('双'),
('套'),
('把'),
('支'),
('只'),
('台'),
('张'),
('瓶'),
('米'),
('千克'),
('吨');

INSERT INTO `taxrate` (`TaxRate`) VALUES
(0),
(0.03),
(0.06),
(0.09),
(0.13);

INSERT INTO `currency` (`Currency`) VALUES
('人民币'),
('美元');

INSERT INTO `fyfs` (`WayOfDispatch`) VALUES
('送货上门'),
('自提'),
('快递'),
('物流');

INSERT INTO `xsfs` (`WayOfSale`) VALUES
('批发'),
('零售');

INSERT INTO `invoicetype` (`invoicetype`) VALUES
('增值税专用发票'),
('增值税普通发票'),
('收据');
