-- English demonstration data, the same company as demo_data.sql with English names (used for the
-- English pictures of the manual). Run it after the English creation script in the same database.
-- It can be run again: it first removes the rows it adds.
SET NAMES utf8mb4;

-- Remove what an earlier run added.
DELETE FROM `xsd` WHERE `VoucherNO` IN ('202612010001','202612030001','202612050001','202612080001','202612100001');
DELETE FROM `xsdhz` WHERE `VoucherNO` IN ('202612010001','202612030001','202612050001','202612080001','202612100001');
DELETE FROM `uomtrans` WHERE `PartNumber` IN ('0101000000001','0101000000002','0101000000003','0101000000004','0101000000005','0101000000006','0101000000007','0102000000001','0102000000002','0102000000003','0102000000004','0102000000005','0102000000006','0201000000001','0201000000002','0201000000003','0201000000004','0201000000005','0202000000001','0202000000002','0202000000003','0202000000004','0203000000001','0203000000002','0203000000003','0203000000004','0300000000001','0300000000002','0300000000003','0300000000004');
DELETE FROM `cus_wz` WHERE `PartNumber` IN ('0101000000001','0101000000002','0101000000003','0101000000004','0101000000005','0101000000006','0101000000007','0102000000001','0102000000002','0102000000003','0102000000004','0102000000005','0102000000006','0201000000001','0201000000002','0201000000003','0201000000004','0201000000005','0202000000001','0202000000002','0202000000003','0202000000004','0203000000001','0203000000002','0203000000003','0203000000004','0300000000001','0300000000002','0300000000003','0300000000004');
DELETE FROM `xsfs_wz` WHERE `PartNumber` IN ('0101000000001','0101000000002','0101000000003','0101000000004','0101000000005','0101000000006','0101000000007','0102000000001','0102000000002','0102000000003','0102000000004','0102000000005','0102000000006','0201000000001','0201000000002','0201000000003','0201000000004','0201000000005','0202000000001','0202000000002','0202000000003','0202000000004','0203000000001','0203000000002','0203000000003','0203000000004','0300000000001','0300000000002','0300000000003','0300000000004');
DELETE FROM `promotion_wz` WHERE `PartNumber` IN ('0101000000001','0101000000002','0101000000003','0101000000004','0101000000005','0101000000006','0101000000007','0102000000001','0102000000002','0102000000003','0102000000004','0102000000005','0102000000006','0201000000001','0201000000002','0201000000003','0201000000004','0201000000005','0202000000001','0202000000002','0202000000003','0202000000004','0203000000001','0203000000002','0203000000003','0203000000004','0300000000001','0300000000002','0300000000003','0300000000004');
DELETE FROM `wz` WHERE `PartNumber` IN ('0101000000001','0101000000002','0101000000003','0101000000004','0101000000005','0101000000006','0101000000007','0102000000001','0102000000002','0102000000003','0102000000004','0102000000005','0102000000006','0201000000001','0201000000002','0201000000003','0201000000004','0201000000005','0202000000001','0202000000002','0202000000003','0202000000004','0203000000001','0203000000002','0203000000003','0203000000004','0300000000001','0300000000002','0300000000003','0300000000004');
DELETE FROM `customer` WHERE `CustomerNO` IN ('000001','000002','000003','000004','000005','000006','000007','000008','000009','000010');
DELETE FROM `gfdw` WHERE `SupplierNo` IN ('000001','000002','000003','000004','000005','000006');
DELETE FROM `person` WHERE `WorkingNO` IN ('0001','0002','0003','0004','0005','0006','0007','0008');
DELETE FROM `bm` WHERE `DepartmentNO` IN ('01','02','03','04');
DELETE FROM `fl` WHERE `ClassificationCode` IN ('0100000000','0101000000','0102000000','0200000000','0201000000','0202000000','0203000000','0300000000');
DELETE FROM `dqfl` WHERE `RegionalCode` IN ('0100000000','0101000000','0102000000','0200000000','0201000000');
DELETE FROM `dqfl_cus` WHERE `RegionalCode` IN ('0100000000','0101000000','0102000000','0103000000','0200000000','0201000000','0300000000','0301000000');
DELETE FROM `user` WHERE `UserName` = 'operator1';

-- The own company and the operators.
UPDATE `ourcompany` SET `CropName`='Shanghai Songda Hardware & Electrical Co., Ltd.', `Address`='1755 Hongmei South Road, Minhang, Shanghai', `Tel`='021-64801234', `Fax`='021-64801235', `ZIPCode`='201108', `TaxNo`='91310112MA1GB3K27X', `BankOfDeposit`='ICBC Shanghai Hongmei South Road Branch', `AccountNo`='1001234509000123456', `Contact`='Zhang Wei', `Contact_Tel`='13801710001', `Email`='service@example.com', `QQ`='800012345', `Memo`='Wholesale of hardware, tools and electrical supplies' WHERE `ID`=1;
UPDATE `user` SET `PassWord`='admin123' WHERE `UserName`='Administrator';
INSERT INTO `user` (`ID`,`UserName`,`PassWord`,`HideProhibited`,`GoodsInfo`,`GoodsInfoRead`,`SupplierInfo`,`SupplierInfoRead`,`CustomerInfo`,`CustomerInfoRead`,`DepAndStaffMaintenance`,`DepAndStaffMaintenanceRead`,`UserManagement`,`viewself`,`PrintAfterKA`,`Invoice`,`ViewSelfSupplier`,`ViewSelfCustomer`,`HideEncryptGoods`,`NoDuplicatePrint`,`NoReportDesign`,`CannotPrint`,`NoImporting`,`NoExporting`,`SystemSetup`,`Measurement`,`HidePrice`,`HideSellingPrice`,`DraftSellingBill`,`SellingBillManagement`,`KeepingAccountsOfSBill`,`SellingDetail`,`SellingSummary`,`CusSaleTotal`,`xsckflhz`,`NoEditSalePrice`,`NoEditDR`,`OperatingLog`,`LogManage`) VALUES
(2,'operator1','demo123',0,0,1,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,0,1,1,0,0,0,0,0,0);

-- Regions, item classes, departments and employees.
INSERT INTO `dqfl_cus` (`RegionalCode`,`RegionName`) VALUES
('0100000000','East China'),
('0101000000','Shanghai'),
('0102000000','Jiangsu'),
('0103000000','Zhejiang'),
('0200000000','South China'),
('0201000000','Guangdong'),
('0300000000','North China'),
('0301000000','Beijing');

INSERT INTO `dqfl` (`RegionalCode`,`RegionName`) VALUES
('0100000000','East China'),
('0101000000','Shanghai'),
('0102000000','Zhejiang'),
('0200000000','South China'),
('0201000000','Guangdong');

INSERT INTO `fl` (`ClassificationCode`,`ClassificationName`) VALUES
('0100000000','Hardware tools'),
('0101000000','Fasteners'),
('0102000000','Hand tools'),
('0200000000','Electrical supplies'),
('0201000000','Wires and cables'),
('0202000000','Switches and sockets'),
('0203000000','Lighting'),
('0300000000','Safety equipment');

INSERT INTO `bm` (`DepartmentNO`,`DepartmentName`) VALUES
('01','Sales'),
('02','Purchasing'),
('03','Warehouse'),
('04','Accounts');

INSERT INTO `person` (`WorkingNO`,`Name`,`Sex`,`Position`,`DepartmentNO`,`addess`,`phone`,`idcard`,`email`,`Memo`,`block`) VALUES
('0001','Zhang Wei','Male','Sales manager','01','12 Lane 88 Xinzhen Road, Minhang, Shanghai','13801710001','310112198203150031','zhangwei@example.com',NULL,0),
('0002','Wang Fang','Female','Salesman','01','366 Dushi Road, Minhang, Shanghai','13801710002','310112199005210042','wangfang@example.com',NULL,0),
('0003','Li Qiang','Male','Salesman','01','155 Jiudu Road, Songjiang, Shanghai','13801710003','310117199108110053','liqiang@example.com',NULL,0),
('0004','Liu Yang','Male','Buyer','02','1015 Caobao Road, Xuhui, Shanghai','13801710004','310104198807240014','liuyang@example.com',NULL,0),
('0005','Chen Jing','Female','Purchasing manager','02','600 Tianshan Road, Changning, Shanghai','13801710005','310105198512020025','chenjing@example.com',NULL,0),
('0006','Yang Lei','Male','Storekeeper','03','2388 Yindu Road, Minhang, Shanghai','13801710006','310112199309300036','yanglei@example.com',NULL,0),
('0007','Zhao Min','Female','Accountant','04','200 Tianlin Road, Xuhui, Shanghai','13801710007','310104198706180047','zhaomin@example.com',NULL,0),
('0008','Huang Tao','Male','Driver','03','1969 Puxing Road, Minhang, Shanghai','13801710008','310112199411050058','huangtao@example.com',NULL,0);

-- Customers and suppliers.
INSERT INTO `customer` (`CustomerNO`,`CropName`,`Address`,`ZIPCode`,`Tel`,`Fax`,`TaxNo`,`BankOfDeposit`,`AccountNO`,`Contact`,`Contact_Tel`,`Email`,`QQ`,`web`,`Memo`,`RegionalCode`,`Owner`,`RegistDate`,`Block`) VALUES
('000001','Shanghai Hongda Building Materials Co.','1108 Zhenbei Road, Putuo, Shanghai','200333','021-52801001','021-52801002','913010000MA1D0001X','ICBC','6222021000000000001','Zhou Jianguo','13901601001','sales000001@example.com',NULL,NULL,NULL,'0101000000','Administrator','2026-01-05 09:00:00',0),
('000002','Shanghai Pujiang Decoration Co.','1515 Zhangyang Road, Pudong, Shanghai','200135','021-58302001','021-58302002','913020000MA1D0002X','China Construction Bank','6222021000000000002','Wu Lihua','13901602002','sales000002@example.com',NULL,NULL,NULL,'0101000000','Administrator','2026-01-12 10:30:00',0),
('000003','Nanjing Jinling Hardware Store','288 Zhonghua Road, Qinhuai, Nanjing','210001','025-84503003',NULL,'913030000MA1D0003X','Agricultural Bank of China','6222021000000000003','Sun Zhiming','13905103003','sales000003@example.com',NULL,NULL,NULL,'0102000000','operator1','2026-02-20 14:00:00',0),
('000004','Suzhou Hengtong Machinery Co.','328 Xinghu Street, SIP, Suzhou','215123','0512-62804004','0512-62804005','913040000MA1D0004X','Bank of China','6222021000000000004','Zheng Haifeng','13906204004','sales000004@example.com',NULL,NULL,NULL,'0102000000','Administrator','2026-03-02 09:15:00',0),
('000005','Hangzhou West Lake Electric Co.','478 Wensan Road, Xihu, Hangzhou','310013','0571-88205005','0571-88205006','913050000MA1D0005X','Bank of Communications','6222021000000000005','Qian Xiaodong','13905705005','sales000005@example.com',NULL,NULL,NULL,'0103000000','Administrator','2026-03-18 11:00:00',0),
('000006','Ningbo Port City Property Management','555 Tiantong South Road, Yinzhou, Ningbo','315100','0574-87306006',NULL,'913060000MA1D0006X','China Merchants Bank','6222021000000000006','He Xuemei','13905706006','sales000006@example.com',NULL,NULL,NULL,'0103000000','operator1','2026-04-08 15:20:00',0),
('000007','Nanyue Builders','385 Tianhe Road','510620','020-38807007','020-38807008','913070000MA1D0007X','ICBC','6222021000000000007','Lin Zhiqiang','13902007007','sales000007@example.com',NULL,NULL,NULL,'0201000000','Administrator','2026-05-10 10:00:00',0),
('000008','Shenzhen Pengcheng Electronics Co.','9 Gaoxin South 7th Road, Nanshan, Shenzhen','518057','0755-26508008',NULL,'913080000MA1D0008X','China Construction Bank','6222021000000000008','Luo Wenjie','13902708008','sales000008@example.com',NULL,NULL,NULL,'0201000000','Administrator','2026-06-16 16:45:00',0),
('000009','Beijing Jinghua Decoration Materials Co.','39 East Third Ring Middle Road, Chaoyang, Beijing','100022','010-65809009','010-65809010','913090000MA1D0009X','Agricultural Bank of China','6222021000000000009','Ma Jun','13901009009','sales000009@example.com',NULL,NULL,NULL,'0301000000','Administrator','2026-07-01 09:30:00',0),
('000010','Tianjin Haihe Hardware Wholesale','152 Jinwei Road, Hebei District, Tianjin','300143','022-26410010',NULL,'913100000MA1D0010X','Bank of China','6222021000000000010','Gao Feng','13902210010','sales000010@example.com',NULL,NULL,NULL,'0300000000','operator1','2026-08-22 13:10:00',0);

INSERT INTO `gfdw` (`SupplierNo`,`CropName`,`Address`,`ZIPCode`,`Tel`,`Fax`,`TaxNo`,`BankOfDeposit`,`AccountNO`,`Contact`,`Contact_Tel`,`Email`,`QQ`,`web`,`Memo`,`RegionalCode`,`Owner`,`RegistDate`,`Block`) VALUES
('000001','Dongfang Fasteners','2188 Airport Avenue, Longwan, Wenzhou','325024','0577-86501001','0577-86501002','913010000MA2E0001Y','Agricultural Bank of China','6228481000000000001','Pan Guoliang','13905771001','supply000001@example.com',NULL,NULL,NULL,'0102000000','Administrator','2026-01-03 09:00:00',0),
('000002','Ningbo Precision Tools Co.','128 Mingzhou Road, Beilun, Ningbo','315800','0574-86802002',NULL,'913020000MA2E0002Y','Bank of China','6228481000000000002','Xu Jianping','13905742002','supply000002@example.com',NULL,NULL,NULL,'0102000000','Administrator','2026-01-03 09:00:00',0),
('000003','Shanghai Shenguang Cable Co.','2999 Baoan Road, Jiading, Shanghai','201801','021-59503003','021-59503004','913030000MA2E0003Y','Bank of Communications','6228481000000000003','Jiang Wei','13901603003','supply000003@example.com',NULL,NULL,NULL,'0101000000','Administrator','2026-01-03 09:00:00',0),
('000004','Shanghai Huayi Switch Factory','5000 Beisong Road, Songjiang, Shanghai','201611','021-57604004',NULL,'913040000MA2E0004Y','China Merchants Bank','6228481000000000004','Shen Guohua','13901604004','supply000004@example.com',NULL,NULL,NULL,'0101000000','Administrator','2026-01-03 09:00:00',0),
('000005','Zhongshan Minghui Lighting Co.','18 Dongxing Middle Road, Guzhen, Zhongshan','528421','0760-22305005','0760-22305006','913050000MA2E0005Y','ICBC','6228481000000000005','Liang Yongming','13902605005','supply000005@example.com',NULL,NULL,NULL,'0201000000','Administrator','2026-01-03 09:00:00',0),
('000006','Foshan Anda Safety Products Co.','80 Nanhai Avenue North, Nanhai, Foshan','528200','0757-86206006',NULL,'913060000MA2E0006Y','China Construction Bank','6228481000000000006','Xie Zhenhua','13902606006','supply000006@example.com',NULL,NULL,NULL,'0201000000','Administrator','2026-01-03 09:00:00',0);

-- Items. Selling prices include tax at 13 %.
INSERT INTO `wz` (`PartNumber`,`Name`,`Specification`,`Unit`,`QtyDescMode`,`UnitPrice`,`SellingPrice`,`TaxRate`,`ProfitRate`,`RoyaltyType`,`RoyaltyRate`,`ProducingArea`,`SupplierNO`,`ClassificationCode`,`PYCode`,`encrypt`,`block`,`L`,`W`,`H`,`BL`,`BW`,`BH`,`GrossWeight`,`NetWeight`,`CSize`,`BSize`) VALUES
('0101000000001','Screw','M4x20 zinc','pcs',0,0.05,0.10,0.13,43.50,0,0.01,'Wenzhou','000001','0101000000','S',0,0,0,0,0,0,0,0,0.004,0.003,0,0),
('0101000000002','Hex bolt','M8x40 grade 8.8','pcs',0,0.35,0.60,0.13,34.08,0,0.01,'Wenzhou','000001','0101000000','HB',0,0,0,0,0,0,0,0,0.025,0.022,0,0),
('0101000000003','Flat washer','M8 zinc','pcs',0,0.03,0.06,0.13,43.50,0,0.01,'Wenzhou','000001','0101000000','FW',0,0,0,0,0,0,0,0,0.002,0.002,0,0),
('0101000000004','Spring washer','M8 zinc','pcs',0,0.04,0.08,0.13,43.50,0,0.01,'Wenzhou','000001','0101000000','SW',0,0,0,0,0,0,0,0,0.002,0.002,0,0),
('0101000000005','Expansion bolt','M10x80','pcs',0,0.80,1.50,0.13,39.73,0,0.01,'Wenzhou','000001','0101000000','EB',0,0,0,0,0,0,0,0,0.060,0.055,0,0),
('0101000000006','Self-tapping screw','ST4.2x25 countersunk','pcs',0,0.06,0.12,0.13,43.50,0,0.01,'Wenzhou','000001','0101000000','STS',0,0,0,0,0,0,0,0,0.004,0.003,0,0),
('0101000000007','Hex nut','M8 zinc','pcs',0,0.08,0.15,0.13,39.73,0,0.01,'Wenzhou','000001','0101000000','HN',0,0,0,0,0,0,0,0,0.005,0.005,0,0),
('0102000000001','Adjustable wrench','10 in. 250 mm','pcs',0,18.00,32.00,0.13,36.44,0,0.01,'Ningbo','000002','0102000000','AW',0,0,25,7,1.5,27,9,3,0.450,0.400,262.5,729),
('0102000000002','Phillips screwdriver','PH2x150 mm','pcs',0,6.50,12.00,0.13,38.79,0,0.01,'Ningbo','000002','0102000000','PS',0,0,26,3,3,0,0,0,0.120,0.100,234,0),
('0102000000003','Combination pliers','8 in. 200 mm','pcs',0,15.00,28.00,0.13,39.46,0,0.01,'Ningbo','000002','0102000000','CP',0,0,20,6,2,0,0,0,0.380,0.350,240,0),
('0102000000004','Claw hammer','0.5 kg fibreglass handle','pcs',0,16.00,29.00,0.13,37.66,0,0.01,'Ningbo','000002','0102000000','CH',0,0,32,12,3,0,0,0,0.650,0.600,1152,0),
('0102000000005','Tape measure','5 m x 19 mm','pcs',0,7.00,13.50,0.13,41.41,0,0.01,'Ningbo','000002','0102000000','TM',0,0,7,7,4,0,0,0,0.200,0.180,196,0),
('0102000000006','Utility knife','18 mm large','pcs',0,3.20,6.50,0.13,44.37,0,0.01,'Ningbo','000002','0102000000','UK',0,0,0,0,0,0,0,0,0.080,0.070,0,0),
('0201000000001','Copper wire','BV 2.5 mm2 100 m','roll',0,165.00,258.00,0.13,27.73,0,0.01,'Shanghai','000003','0201000000','CW',0,0,0,0,0,0,0,0,3.200,3.000,0,0),
('0201000000002','Flexible copper wire','BVR 1.5 mm2 100 m','roll',0,118.00,185.00,0.13,27.92,0,0.01,'Shanghai','000003','0201000000','FCW',0,0,0,0,0,0,0,0,2.100,2.000,0,0),
('0201000000003','Sheathed cable','RVV 3x1.5 mm2','m',0,3.60,5.80,0.13,29.86,0,0.01,'Shanghai','000003','0201000000','SC',0,0,0,0,0,0,0,0,0.080,0.075,0,0),
('0201000000004','Network cable','Cat 5e 305 m','box',0,260.00,398.00,0.13,26.18,0,0.01,'Shanghai','000003','0201000000','NC',0,0,36,36,22,0,0,0,9.800,9.300,28512,0),
('0201000000005','Insulating tape','18 mm x 10 m PVC','roll',0,0.90,1.80,0.13,43.50,0,0.01,'Shanghai','000003','0201000000','IT',0,0,0,0,0,0,0,0,0.030,0.028,0,0),
('0202000000001','One-way switch','Type 86 white','pcs',0,4.50,9.00,0.13,43.50,0,0.01,'Shanghai','000004','0202000000','OWS',0,0,8.6,8.6,3.5,0,0,0,0.080,0.070,258.860,0),
('0202000000002','Five-hole socket','Type 86 10 A','pcs',0,5.80,11.50,0.13,43.01,0,0.01,'Shanghai','000004','0202000000','FHS',0,0,8.6,8.6,4,45,30,25,0.100,0.090,295.84,33750),
('0202000000003','Circuit breaker','DZ47 2P 32 A','pcs',0,22.00,38.00,0.13,34.58,0,0.01,'Shanghai','000004','0202000000','CB',0,0,8,3.6,7.5,0,0,0,0.250,0.230,216.00,0),
('0202000000004','Power strip','6 outlets 3 m','pcs',0,25.00,45.00,0.13,37.22,0,0.01,'Shanghai','000004','0202000000','PS',0,0,0,0,0,0,0,0,0.450,0.400,0,0),
('0203000000001','Energy-saving bulb','9 W E27 warm white','pcs',0,4.00,8.00,0.13,43.50,0,0.01,'Zhongshan','000005','0203000000','ESB',0,0,0,0,0,0,0,0,0.060,0.050,0,0),
('0203000000002','Ceiling light','24 W round 40 cm','set',0,45.00,88.00,0.13,42.22,0,0.01,'Zhongshan','000005','0203000000','CL',0,0,40,40,8,45,45,12,1.500,1.200,12800,24300),
('0203000000003','Fluorescent tube','T8 1.2 m 18 W','pcs',0,8.50,16.00,0.13,39.97,0,0.01,'Zhongshan','000005','0203000000','FT',0,0,0,0,0,0,0,0,0.250,0.200,0,0),
('0203000000004','Downlight','4 in. 7 W cut-out 100 mm','pcs',0,9.50,18.00,0.13,40.36,0,0.01,'Zhongshan','000005','0203000000','D',0,0,0,0,0,0,0,0,0.200,0.180,0,0),
('0300000000001','Work gloves','cotton 13-gauge','pair',1,1.20,2.50,0.13,45.76,0,0.01,'Foshan','000006','0300000000','WG',0,0,0,0,0,0,0,0,0.050,0.045,0,0),
('0300000000002','Safety helmet','ABS V-type yellow','pcs',0,12.00,22.00,0.13,38.36,0,0.01,'Foshan','000006','0300000000','SH',0,0,0,0,0,0,0,0,0.380,0.350,0,0),
('0300000000003','Reflective vest','fluorescent yellow one size','pcs',0,5.00,10.00,0.13,43.50,0,0.01,'Foshan','000006','0300000000','RV',0,0,0,0,0,0,0,0,0.100,0.090,0,0),
('0300000000004','Dust mask','KN95 ear loops','pcs',0,1.50,3.00,0.13,43.50,0,0.01,'Foshan','000006','0300000000','DM',0,0,0,0,0,0,0,0,0.010,0.008,0,0);

-- Unit chains: the largest unit first, TransRate = units of the next row in one unit of this row.
INSERT INTO `uomtrans` (`PartNumber`,`ID`,`MainUOM`,`MainDescUOM`,`UOMDescribe`,`TransRate`) VALUES
('0202000000002',1,0,0,'box',12),
('0202000000002',2,0,0,'pack',10),
('0202000000002',3,1,1,'pcs',1),
('0101000000001',1,0,0,'box',10),
('0101000000001',2,0,0,'pack',100),
('0101000000001',3,1,1,'pcs',1),
('0201000000005',1,0,0,'box',12),
('0201000000005',2,0,0,'pack',10),
('0201000000005',3,1,1,'roll',1),
('0300000000001',1,0,1,'box',20),
('0300000000001',2,0,0,'bag',12),
('0300000000001',3,1,0,'pair',1);

-- Prices for particular customers and by way of sale, and one quantity promotion.
INSERT INTO `cus_wz` (`CustomerNO`,`PartNumber`,`FCSalePrice`,`SalePrice`,`ProfitRate`) VALUES
('000001','0202000000002',0,10.80,39.31),
('000001','0202000000001',0,8.50,40.18),
('000001','0201000000001',0,248.00,24.82),
('000003','0102000000001',0,30.00,32.20),
('000003','0102000000003',0,26.50,36.04),
('000005','0202000000003',0,36.00,30.94),
('000005','0202000000004',0,42.00,32.74),
('000007','0300000000002',0,20.00,32.20);

INSERT INTO `xsfs_wz` (`PartNumber`,`WayOfSale`,`FCSalePrice`,`SalePrice`,`ProfitRate`) VALUES
('0202000000002','Wholesale',0,10.50,37.58),
('0202000000001','Wholesale',0,8.20,37.99),
('0201000000001','Wholesale',0,245.00,23.90),
('0203000000001','Wholesale',0,7.20,37.22),
('0300000000001','Wholesale',0,2.20,38.36),
('0300000000004','Wholesale',0,2.60,34.81),
('0203000000001','Retail',0,8.50,46.82),
('0102000000005','Retail',0,15.00,47.27);

INSERT INTO `promotion_wz` (`PartNumber`,`qty`,`fcprice`,`price`,`DR`,`promotionfrom`,`promotionend`,`promotiontype`) VALUES
('0202000000002',100,0,9.80,85.22,'2026-01-01','2027-12-31','Wholesale');

-- Delivery notes: two audited (the first with a registered invoice), three open.
INSERT INTO `xsdhz` (`VoucherNO`,`ContractNo`,`SaleDate`,`OperatDate`,`Currency`,`ExchangeRate`,`TotalQuantity`,`TotalDA`,`NoTaxTotalAmount`,`TotalTax`,`TotalAmount`,`TotalCostAmount`,`CustomerNO`,`Address`,`Contact`,`Contact_Tel`,`WagonNo`,`Saler`,`WayOfSale`,`ShipType`,`Operator`,`KAName`,`KeepingAccountDate`,`Memo`,`InvoiceType`,`InvoiceDate`,`InvoiceNO`,`InvoiceAmount`,`InvoiceMemo`) VALUES
('202612010001',NULL,'2026-12-01 09:30:00','2026-12-01 09:12:40','CNY',1,105,0.00,1971.68,256.32,2228.00,0,'000001','1108 Zhenbei Road, Putuo, Shanghai','Huang Tao','13801710008','SH-A D3058','0002','Wholesale','Delivery','Administrator','Administrator','2026-12-02 10:05:00','Straight to the site','VAT special invoice','2026-12-02','04581236',2228.00,NULL),
('202612030001',NULL,'2026-12-03 14:00:00','2026-12-03 13:41:05','CNY',1,70,0.00,938.06,121.94,1060.00,0,'000003','288 Zhonghua Road, Qinhuai, Nanjing','Huang Tao','13801710008','SH-A D3058','0003','Retail','Pick-up','Administrator','Administrator','2026-12-04 09:20:00',NULL,NULL,NULL,NULL,0,NULL),
('202612050001',NULL,'2026-12-05 10:15:00','2026-12-05 09:58:22','CNY',1,262,0.00,3005.31,390.69,3396.00,0,'000002','1515 Zhangyang Road, Pudong, Shanghai','Huang Tao','13801710008','SH-A D3058','0002','Wholesale','Courier','operator1',NULL,NULL,NULL,NULL,NULL,NULL,0,NULL),
('202612080001',NULL,'2026-12-08 08:45:00','2026-12-08 08:30:10','CNY',1,155,0.00,2235.40,290.60,2526.00,0,'000005','478 Wensan Road, Xihu, Hangzhou','Huang Tao','13801710008','SH-A D3058','0001','Wholesale','Freight','Administrator',NULL,NULL,'With promotion price',NULL,NULL,NULL,0,NULL),
('202612100001',NULL,'2026-12-10 15:30:00','2026-12-10 15:02:57','CNY',1,340,25.00,1772.57,230.43,2003.00,0,'000007','385 Tianhe Road','Huang Tao','13801710008','SH-A D3058','0003','Wholesale','Delivery','operator1',NULL,NULL,NULL,NULL,NULL,NULL,0,NULL);

INSERT INTO `xsd` (`VoucherNO`,`No`,`PartNumber`,`Quantity`,`FCNoTaxSalePrice`,`SalePrice`,`NoTaxSalePrice`,`TaxRate`,`DR`,`DRDesc`,`DA`,`NoTaxAmount`,`Tax`,`ActualAmount`,`CostPrice`,`CostAmount`,`Promotioned`,`Memo`) VALUES
('202612010001',1,'0202000000002',60,0,10.80,9.56,0.13,100,NULL,0.00,573.45,74.55,648.00,5.80,348.00,'',NULL),
('202612010001',2,'0202000000001',40,0,8.50,7.52,0.13,100,NULL,0.00,300.88,39.12,340.00,4.50,180.00,'',NULL),
('202612010001',3,'0201000000001',5,0,248.00,219.47,0.13,100,NULL,0.00,1097.35,142.65,1240.00,165.00,825.00,'',NULL),
('202612030001',1,'0102000000001',10,0,30.00,26.55,0.13,100,NULL,0.00,265.49,34.51,300.00,18.00,180.00,'',NULL),
('202612030001',2,'0102000000003',10,0,26.50,23.45,0.13,100,NULL,0.00,234.51,30.49,265.00,15.00,150.00,'',NULL),
('202612030001',3,'0102000000005',20,0,15.00,13.27,0.13,100,NULL,0.00,265.49,34.51,300.00,7.00,140.00,'',NULL),
('202612030001',4,'0102000000006',30,0,6.50,5.75,0.13,100,NULL,0.00,172.57,22.43,195.00,3.20,96.00,'',NULL),
('202612050001',1,'0203000000001',200,0,7.20,6.37,0.13,100,NULL,0.00,1274.34,165.66,1440.00,0,0,'',NULL),
('202612050001',2,'0203000000002',12,0,88.00,77.88,0.13,100,NULL,0.00,934.51,121.49,1056.00,0,0,'',NULL),
('202612050001',3,'0203000000004',50,0,18.00,15.93,0.13,100,NULL,0.00,796.46,103.54,900.00,0,0,'',NULL),
('202612080001',1,'0202000000002',120,0,9.80,8.67,0.13,100,NULL,0.00,1040.71,135.29,1176.00,0,0,'*',NULL),
('202612080001',2,'0202000000003',20,0,36.00,31.86,0.13,100,NULL,0.00,637.17,82.83,720.00,0,0,'',NULL),
('202612080001',3,'0202000000004',15,0,42.00,37.17,0.13,100,NULL,0.00,557.52,72.48,630.00,0,0,'',NULL),
('202612100001',1,'0300000000002',50,0,20.00,17.70,0.13,100,NULL,0.00,884.96,115.04,1000.00,0,0,'',NULL),
('202612100001',2,'0300000000003',50,0,10.00,8.85,0.13,95,'5% off',25.00,420.35,54.65,475.00,0,0,'',NULL),
('202612100001',3,'0300000000001',240,0,2.20,1.95,0.13,100,NULL,0.00,467.26,60.74,528.00,0,0,'',NULL);
