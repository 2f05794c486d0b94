; After the return to the title: the title menu again.
    move "SysTitle"
