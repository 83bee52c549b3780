-- The notice on the login screen; a hot update brings the current one.
return {
    title = "公告",
    text = "欢迎来到晨曦之城。",
}
