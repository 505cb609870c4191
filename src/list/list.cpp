int placeholder_list;
