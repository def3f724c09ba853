-- The basic data shipped with the app: option tables (code -> Chinese name) and the profession tree.
-- Built into assets/basic/skelby_basic.db at build time. Raise user_version whenever a row changes, so
-- installed copies are replaced by the new asset.
PRAGMA user_version = 1;
BEGIN;
CREATE TABLE t_sex (sex_id INTEGER PRIMARY KEY, sex_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_sex (sex_id, sex_zh) VALUES (1, '男'), (2, '女');
CREATE TABLE t_marital (marital_id INTEGER PRIMARY KEY, marital_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_marital (marital_id, marital_zh) VALUES (1, '未婚'), (2, '已婚'), (3, '离异'), (4, '丧偶');
CREATE TABLE t_country (country_id INTEGER PRIMARY KEY, country_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_country (country_id, country_zh) VALUES (1, '中国'), (2, '美国'), (3, '英国'), (4, '德国'), (5, '法国'), (6, '日本'), (7, '加拿大'), (8, '澳大利亚'), (9, '新加坡'), (10, '其他');
CREATE TABLE t_nation (nation_id INTEGER PRIMARY KEY, nation_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_nation (nation_id, nation_zh) VALUES (1, '汉族'), (2, '蒙古族'), (3, '回族'), (4, '藏族'), (5, '维吾尔族'), (6, '苗族'), (7, '彝族'), (8, '壮族'), (9, '满族'), (10, '朝鲜族'), (11, '其他');
CREATE TABLE t_shape (shape_id INTEGER PRIMARY KEY, shape_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_shape (shape_id, shape_zh) VALUES (1, '偏瘦'), (2, '匀称'), (3, '健壮'), (4, '微胖'), (5, '丰满');
CREATE TABLE t_character (character_id INTEGER PRIMARY KEY, character_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_character (character_id, character_zh) VALUES (1, '开朗'), (2, '温和'), (3, '内向'), (4, '外向'), (5, '稳重'), (6, '幽默');
CREATE TABLE t_constellation (constellation_id INTEGER PRIMARY KEY, constellation_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_constellation (constellation_id, constellation_zh) VALUES (1, '白羊座'), (2, '金牛座'), (3, '双子座'), (4, '巨蟹座'), (5, '狮子座'), (6, '处女座'), (7, '天秤座'), (8, '天蝎座'), (9, '射手座'), (10, '摩羯座'), (11, '水瓶座'), (12, '双鱼座');
CREATE TABLE t_education (education_id INTEGER PRIMARY KEY, education_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_education (education_id, education_zh) VALUES (1, '初中'), (2, '高中'), (3, '中专'), (4, '大专'), (5, '本科'), (6, '硕士'), (7, '博士');
CREATE TABLE t_sport (sport_id INTEGER PRIMARY KEY, sport_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_sport (sport_id, sport_zh) VALUES (1, '跑步'), (2, '游泳'), (3, '篮球'), (4, '足球'), (5, '羽毛球'), (6, '瑜伽'), (7, '登山'), (8, '不运动');
CREATE TABLE t_smoke (smoke_id INTEGER PRIMARY KEY, smoke_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_smoke (smoke_id, smoke_zh) VALUES (1, '不吸烟'), (2, '偶尔吸烟'), (3, '经常吸烟');
CREATE TABLE t_drink (drink_id INTEGER PRIMARY KEY, drink_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_drink (drink_id, drink_zh) VALUES (1, '不饮酒'), (2, '偶尔饮酒'), (3, '经常饮酒');
CREATE TABLE t_house (house_id INTEGER PRIMARY KEY, house_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_house (house_id, house_zh) VALUES (1, '已购房'), (2, '租房'), (3, '与父母同住'), (4, '单位宿舍');
CREATE TABLE t_car (car_id INTEGER PRIMARY KEY, car_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_car (car_id, car_zh) VALUES (1, '已购车'), (2, '未购车'), (3, '计划购车');
CREATE TABLE t_how_marital (how_marital_id INTEGER PRIMARY KEY, how_marital_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_how_marital (how_marital_id, how_marital_zh) VALUES (1, '一年内'), (2, '两年内'), (3, '三年内'), (4, '时机成熟就结婚');
CREATE TABLE t_havechildren (children_id INTEGER PRIMARY KEY, children_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_havechildren (children_id, children_zh) VALUES (1, '没有孩子'), (2, '有孩子，和我同住'), (3, '有孩子，不和我同住');
CREATE TABLE t_want_children (wantChildren_id INTEGER PRIMARY KEY, wantChildren_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_want_children (wantChildren_id, wantChildren_zh) VALUES (1, '想要孩子'), (2, '不想要孩子'), (3, '视情况而定');
CREATE TABLE t_movie (movie_id INTEGER PRIMARY KEY, movie_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_movie (movie_id, movie_zh) VALUES (1, '喜剧'), (2, '动作'), (3, '爱情'), (4, '科幻'), (5, '纪录片');
CREATE TABLE t_music (music_id INTEGER PRIMARY KEY, music_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_music (music_id, music_zh) VALUES (1, '流行'), (2, '古典'), (3, '摇滚'), (4, '民谣'), (5, '爵士');
CREATE TABLE t_monthly (monthly_id INTEGER PRIMARY KEY, monthly_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_monthly (monthly_id, monthly_zh) VALUES (1, '3000以下'), (2, '3000-5000'), (3, '5000-8000'), (4, '8000-12000'), (5, '12000-20000'), (6, '20000以上');
CREATE TABLE t_profession (profession_id INTEGER PRIMARY KEY, profession_zh TEXT NOT NULL UNIQUE);
INSERT INTO t_profession (profession_id, profession_zh) VALUES (1, '学生'), (2, '职员'), (3, '教师'), (4, '医生'), (5, '工程师'), (6, '自由职业'), (7, '其他');
-- The profession tree: a category has pid = 0 and mid = 0; a subcategory pid = its category's sid and
-- mid = 0; an item mid = its subcategory's sid, and its function_id is the code a profile stores.
CREATE TABLE t_function (function_id INTEGER PRIMARY KEY, function_zh TEXT NOT NULL, sid INTEGER NOT NULL DEFAULT 0, pid INTEGER NOT NULL DEFAULT 0, mid INTEGER NOT NULL DEFAULT 0);
INSERT INTO t_function (function_id, function_zh, sid, pid, mid) VALUES
  (1, '信息技术', 1, 0, 0),
  (2, '软件开发', 2, 1, 0),
  (3, '前端工程师', 0, 1, 2),
  (4, '后端工程师', 0, 1, 2),
  (5, '测试工程师', 0, 1, 2),
  (6, '运维工程师', 0, 1, 2),
  (7, '产品设计', 3, 1, 0),
  (8, '产品经理', 0, 1, 3),
  (9, '交互设计师', 0, 1, 3),
  (10, '视觉设计师', 0, 1, 3),
  (11, '教育培训', 4, 0, 0),
  (12, '学校教育', 5, 4, 0),
  (13, '小学教师', 0, 4, 5),
  (14, '中学教师', 0, 4, 5),
  (15, '大学教师', 0, 4, 5),
  (16, '职业培训', 6, 4, 0),
  (17, '培训讲师', 0, 4, 6),
  (18, '课程顾问', 0, 4, 6),
  (19, '医疗健康', 7, 0, 0),
  (20, '临床医疗', 8, 7, 0),
  (21, '内科医生', 0, 7, 8),
  (22, '外科医生', 0, 7, 8),
  (23, '护士', 0, 7, 8),
  (24, '健康服务', 9, 7, 0),
  (25, '营养师', 0, 7, 9),
  (26, '心理咨询师', 0, 7, 9),
  (27, '健身教练', 0, 7, 9),
  (28, '金融财务', 10, 0, 0),
  (29, '银行证券', 11, 10, 0),
  (30, '银行职员', 0, 10, 11),
  (31, '证券分析师', 0, 10, 11),
  (32, '理财顾问', 0, 10, 11),
  (33, '财务会计', 12, 10, 0),
  (34, '会计', 0, 10, 12),
  (35, '审计师', 0, 10, 12),
  (36, '出纳', 0, 10, 12),
  (37, '制造生产', 13, 0, 0),
  (38, '生产管理', 14, 13, 0),
  (39, '厂长', 0, 13, 14),
  (40, '车间主任', 0, 13, 14),
  (41, '质检员', 0, 13, 14),
  (42, '技术工人', 15, 13, 0),
  (43, '电工', 0, 13, 15),
  (44, '焊工', 0, 13, 15),
  (45, '钳工', 0, 13, 15),
  (46, '其他行业', 16, 0, 0),
  (47, '自由职业', 17, 16, 0),
  (48, '作家', 0, 16, 17),
  (49, '摄影师', 0, 16, 17),
  (50, '翻译', 0, 16, 17),
  (51, '公共服务', 18, 16, 0),
  (52, '公务员', 0, 16, 18),
  (53, '社区工作者', 0, 16, 18),
  (54, '志愿者', 0, 16, 18);
COMMIT;
