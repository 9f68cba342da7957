#include "core/rec_user.h"

RecUSER& CurrentUser()
{
    static RecUSER user;
    return user;
}
