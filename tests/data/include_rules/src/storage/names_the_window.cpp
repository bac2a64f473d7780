void f() { (void)main_window; }
