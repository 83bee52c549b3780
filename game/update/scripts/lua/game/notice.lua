-- The notice on the login screen, as the 1.0.1 update brings it.
return {
    title = "更新公告 1.0.1",
    text = "新增物品图标与商店；聊天中的物品和玩家可点击查看。\n按住「＋」可连续增加购买数量。",
}
