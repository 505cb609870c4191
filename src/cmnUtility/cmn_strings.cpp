int placeholder_cmn;
