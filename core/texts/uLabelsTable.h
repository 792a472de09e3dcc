#pragma once
// The application texts, one line per property in declaration order: the texts
// the program reads, then the lists, then the texts nothing in the program reads.
// The readers, the name table and the defaults of TApplicationTexts all come from
// this list: HALVETORN_APPLICATION_TEXTS(TEXT, LIST) expands TEXT(name, default)
// for a text and LIST(name, entries...) for a list of texts. The unread texts have
// empty defaults; they stay so that language files carrying them remain valid.

// clang-format off
#define HALVETORN_APPLICATION_TEXTS(TEXT, LIST) \
    TEXT(label_CannotCompleteTheOperation, "Проблем. Желаната операция не може да бъде направена.\r\nСървър:\"%s\"\r\nЖелаете ли нов опит?") \
    TEXT(label_track_Sky, "Небе") \
    TEXT(label_track_LatLon, "Lat / Lon") \
    TEXT(label_track_Speed, "Скорост") \
    TEXT(label_track_DataTime, "Време") \
    TEXT(label_track_Acc, "Акумулатор") \
    TEXT(label_track_Bat, "Батерия") \
    TEXT(label_track_Engine, "Двигател") \
    TEXT(label_track_On, "Включен") \
    TEXT(label_track_Off, "Изключен") \
    TEXT(label_track_Temper, "Температура") \
    TEXT(label_track_Driver, "Водач") \
    TEXT(label_message_LoadingInfo, "Зарежда информацията.") \
    TEXT(label_ProblemSettingUserProperties, "Има проблем при установяване на параметрите на абоната.") \
    TEXT(label_ProblemSettingData, "Има проблем при зареждане на изтеглената информация.") \
    TEXT(label_IncorrectInformationFromServer, "Некоректно получена информация. Възможна загуба на връзката до сървъра.") \
    TEXT(label_IncorrectInformationFromServer_Event, "Некоректно получена информация за събитието. Възможна загуба на връзката до сървъра.") \
    TEXT(label_TheLogIsEmpty, "Изтегленото събитие не съдържа полезна информация.") \
    TEXT(label_CommandCannotBeSend_Server, "Проблем при комуникация със сървъра. Командата не може да бъде изпратена.") \
    TEXT(label_NoConnectionToTheServer, "Липсва връзка до сървъра.") \
    TEXT(label_Days, "дни") \
    TEXT(label_Day, "ден") \
    TEXT(label_MainUnit_CannotCreateFolder, "Не може да бъде създадена папка \"%s\". Всички данни ще бъдат записвани в папката по подразбиране.") \
    TEXT(label_MainUnit_ConfirmRestart, "За да се отразят направените промени е необходимо рестартиране на приложението. Желаете ли да бъде затворено сега?") \
    TEXT(label_MainUnit_ModemInit, "Инициализация на модемите.") \
    TEXT(label_SaveInfo, "Запис на информацията.") \
    TEXT(label_ULADM_Online, "Online") \
    TEXT(label_ULADM_HistoryDownload, "история") \
    TEXT(label_ULADM_OnPlace, "на място") \
    TEXT(label_ULADM_Offline, "Offline") \
    TEXT(label_ULADM_DTatHHMM, "d mmmm в hh:nnч.") \
    TEXT(label_ULADM_HHMM, "hh:nnч.") \
    TEXT(label_uUserForm_MoveUserToCategory, "Наистина ли желаете да преместите абонат \"%s\" в група \"%s\"?") \
    TEXT(label_uDataUnit_FieldMissing, "Липсва поле") \
    TEXT(label_uDataUnit_PleaseWaitWhileLoadingObjects, "Изтегляне на абонатите...") \
    TEXT(label_uDataUnit_PleaseWaitWhileLoadingLocalObjects, "Локално зареждане на абонати...") \
    TEXT(label_uDataUnit_PleaseWaitWhileLoadingGroups, "Изтегляне на групите...") \
    TEXT(label_uDataUnit_PleaseWaitWhileLoadingLocalGroups, "Локално зареждане на групите...") \
    TEXT(label_uDataUnit_PleaseWaitWhileLoadingReportProperties, "Зареждане на справките...") \
    TEXT(label_uDataUnit_MainGroup, "Главна група") \
    TEXT(label_uDataUnit_FavoritesGroup, "Фаворити") \
    TEXT(label_browserUnit_Loading, "Зареждане...") \
    TEXT(label_uServerCommands_SendingCommandToServer, "Изпращане на команда към сървъра.") \
    TEXT(label_uPrintForm_InvalidRegionToCapture, "Invalid region to capture. Check input values.") \
    TEXT(label_uLogisticFunctions_HigherFuelComsumption_HigherThan, "Повишен разход на гориво - повече от ") \
    TEXT(label_uLogisticFunctions_LitersFor, " литра за ") \
    TEXT(label_uCarEvent_Calculation, "Калкулация") \
    TEXT(label_uCarEvent_DoesntReport, "Не се отчита") \
    TEXT(label_frameMapHistory_Visible, "Видимо") \
    TEXT(label_frameMapHistory_Hidden, "Невидимо") \
    TEXT(label_Fuel, "Гориво") \
    TEXT(label_Driver, "Водач") \
    TEXT(label_PDHU_RecalculatingPleaseWait, "Преизчисляване.") \
    TEXT(label_PDHU_To, "до") \
    TEXT(label_PDHU_ObjectsCount, "Абонати - ") \
    TEXT(label_netCommunications_LoadingInfoAboutTheEvent, "Изтегляне на информация за събитието.") \
    TEXT(label_uEditHistoryEvent_DataCannotBeSaved_NewTry, "Проблем. Данните не могат да бъдат запазени.\r\nСървър:\"%s\"\r\nЖелаете ли нов опит?") \
    TEXT(label_uOptionsWND_ChangeServerValue, "Желаете ли стойността за сървър да бъде променена навсякъде?") \
    TEXT(label_uOptionsWND_DefaultValues_Sure, "Наистина ли желаете да се заредят стойности по подразбиране?") \
    TEXT(label_uSchedule_PleaseWaitLoadingSchedules, "Изтегляне на привързванията...") \
    TEXT(label_PleaseEnterPassword, "Въведете парола") \
    TEXT(label_PleaseEnterUsername, "Въведете потребителско име") \
    TEXT(label_WrongUsernameOrPassword, "Грешно потребителско име или парола") \
    TEXT(label_DateTimeFormatWOSec, "hh:mm на d mmmm yyyy г.") \
    TEXT(label_DateTimeFormatWODMY, "hh:mm") \
    LIST(mymonths, "-", "Януари", "Февруари", "Март", "Април", "Май", "Юни", "Юли", "Август", "Септември", "Октомври", "Ноември", "Декември") \
    LIST(dow_names, "-", "Нед", "Пон", "Вт", "Ср", "Четв", "Пет", "Съб") \
    LIST(dow_longnames, "-", "Неделя", "Понеделник", "Вторник", "Сряда", "Четвъртък", "Петък", "Събота") \
    LIST(label_HistoryTable, "Date/Time", "Type", "Lat", "Lon", "Dir", "V(km/h)", "T(GMT)", "Bat(v)", "Acc(v)", "Fuel(l)", "C°", "Flow In/Out(Hex)", "Cons (l/m)", "Temp In/Out", "Corr In/Out", "Info", "Нас.място") \
    LIST(lang_Labels, "Bulgarian", "English", "Georgian", "Russian") \
    LIST(lang_Short, "bg", "en", "ge", "ru") \
    LIST(label_CustomUploadDocs, "Обекти", "Командировки") \
    LIST(label_CustomUploadFields, "Обект|Номер;Обект|Техник", "Командировка|Ком.заповед;Командировка|Дестинация;Командировка|Име") \
    LIST(label_Reason, "Unknown", "Timer", "Позиция", "pos_BIT8", "pos_BIT7", "pos_BIT6", "Min Скорост", "GPRS Контрол", "Излиза от зона", "Влиза в зона", "Разстояние", "Аларма", "Паника A1", "Паника MK", "Идентификация", "Аларма", "МК2 Проблем", "Батерия", "Акумулатор", "Тампер", "Статус", "stat_BIT8", "stat_BIT7", "МК2 Ok", "Двиг.Стоп", "Двиг.Старт", "Конт.Ключ", "Нова клетка", "stat_BIT6", "Двиг.Стоп*", "Двиг.Старт*", "Arm", "arm_BIT8", "arm_BIT7", "arm_BIT6", "Температура", "Сваляне от охрана", "Под охрана", "IGN", "Гориво", "IGN*", "MK2", "mk2_BIT8", "mk2_BIT7", "mk2_BIT6", "mk2_BIT5", "mk2_BIT4", "mk2_BIT3", "Дебитомер", "Водач", "Дебитомер*", "CB-Гориво", "CB-Килом", "TСензор", "ODB", "ODB-VK", "Ден начало", "Ден край", "Final", "c", "C") \
    TEXT(dow_today, "") \
    TEXT(dow_yesterday, "") \
    TEXT(dow_tomorrow, "") \
    TEXT(label_track_ID, "") \
    TEXT(label_track_Car, "") \
    TEXT(label_track_RegNum, "") \
    TEXT(label_track_Rama, "") \
    TEXT(label_track_GSM, "") \
    TEXT(label_track_Owner, "") \
    TEXT(label_track_Time, "") \
    TEXT(label_track_Operator, "") \
    TEXT(label_track_Cell, "") \
    TEXT(label_track_Cell_LatLon, "") \
    TEXT(label_track_Cell_Noice, "") \
    TEXT(label_track_Status, "") \
    TEXT(label_track_Alarm, "") \
    TEXT(label_track_Tamper, "") \
    TEXT(label_track_MK2Conn, "") \
    TEXT(label_track_Ignition, "") \
    TEXT(label_track_Block, "") \
    TEXT(label_CarAlarm_NoAlarm, "") \
    TEXT(label_que_Exit, "") \
    TEXT(label_que_dta_Exit, "") \
    TEXT(label_que_dtaNotSaved, "") \
    TEXT(label_que_CannotInterpret, "") \
    TEXT(label_UnknownFileExtention, "") \
    TEXT(label_message_LoadingPhonebook, "") \
    TEXT(label_message_LoadingCells, "") \
    TEXT(label_message_LoadingUserInfo, "") \
    TEXT(label_message_LoadingCityInfo, "") \
    TEXT(label_TahoForm_To, "") \
    TEXT(label_TahoForm_At, "") \
    TEXT(label_TahoForm_ShowTaho, "") \
    TEXT(label_TahoForm_ShowTablo, "") \
    TEXT(label_AddressSearch_EnterAddress, "") \
    TEXT(label_AddressSearch_BlokNo, "") \
    TEXT(label_AddressSearch_Problem, "") \
    TEXT(label_AddressSearch_NoAddressFound, "") \
    TEXT(label_AddressSearch_CannotFindAddress, "") \
    TEXT(label_AddressSearch_LoadingInfo, "") \
    TEXT(label_AddressSearch_JK, "") \
    TEXT(label_AddressSearch_UL, "") \
    TEXT(label_AddressSearch_ULNO, "") \
    TEXT(label_AddressSearch_BLNO, "") \
    TEXT(label_AddressSearch_VHNO, "") \
    TEXT(label_IncorrectData_FileIsMissing, "") \
    TEXT(label_IncorrectData_FileIsTooShort, "") \
    TEXT(label_LoadingInfo, "") \
    TEXT(label_ClearInfo, "") \
    TEXT(label_ItCanTakeFewSeconds, "") \
    TEXT(Label_InfoIsChangedDoYouWantToSave, "") \
    TEXT(label_IncorrectData_StartDateIsBig, "") \
    TEXT(label_WaitingForCallBack, "") \
    TEXT(label_WaitingSomeoneIsCalling, "") \
    TEXT(label_CommandSendingPlsWait, "") \
    TEXT(label_CommandHasBeenSnt, "") \
    TEXT(label_CommandCannotBeCompleted_NoModems, "") \
    TEXT(label_CommandCannotBeCompleted_NoPhNumber, "") \
    TEXT(label_CommandCannotBeCompleted_NoPhNumberEntered, "") \
    TEXT(label_GPRS_Window, "") \
    TEXT(label_TABLO_Window, "") \
    TEXT(label_SMALLMAP_Window, "") \
    TEXT(label_PDHU_ShowStops, "") \
    TEXT(label_3D_Window, "") \
    TEXT(label_NavMSG_Caption, "") \
    TEXT(label_ViewusersStyle, "") \
    TEXT(label_MapLabelSmallBig, "") \
    TEXT(label_HistoryRinging, "") \
    TEXT(label_HistoryClipNumber, "") \
    TEXT(label_HistoryConnecting, "") \
    TEXT(label_UploadConnecting, "") \
    TEXT(label_UploadProgramming, "") \
    TEXT(label_UploadWrongCheckSum, "") \
    TEXT(label_UploadEOD, "") \
    TEXT(label_HistoryWrongNumberCall, "") \
    TEXT(label_NoEventsInMem, "") \
    TEXT(label_NoEventsForThisDate, "") \
    TEXT(label_HstoryEndOfData, "") \
    TEXT(label_WouldYouLikeToCancelDownload, "") \
    TEXT(label_WouldYouLikeToCancelUpload, "") \
    TEXT(label_PleaseWaitClosing, "") \
    TEXT(label_PleaseWaitLoadingGE, "") \
    TEXT(label_WouldYouWantToPlay, "") \
    TEXT(label_WaitingForNewCall, "") \
    TEXT(label_NoIncommingDataFor, "") \
    TEXT(label_TooLongSession, "") \
    TEXT(label_NoCallForLongTime, "") \
    TEXT(label_WouldYouLikeToCloseHistory, "") \
    TEXT(label_ErrorCorrection, "") \
    TEXT(label_WouldYouLikeToContinueUpload, "") \
    TEXT(label_TryAgain, "") \
    TEXT(label_CommandCannotHasBeenSent, "") \
    TEXT(label_ErrorTheTaskIsNotCompleted, "") \
    TEXT(label_TrackIsChangedPrecalc, "") \
    TEXT(label_PleaseEnterTrackTitle, "") \
    TEXT(label_PleaseEnterTrackPoints, "") \
    TEXT(label_TheUserIsInGPRSMode, "") \
    TEXT(label_Dockmmeter, "") \
    TEXT(label_Docengine_Sum, "") \
    TEXT(label_Docengine, "") \
    TEXT(label_PathListPathKm, "") \
    TEXT(label_PathListPathKmInEditor, "") \
    TEXT(label_MotoHours, "") \
    TEXT(label_Liters, "") \
    TEXT(label_LiterHours, "") \
    TEXT(label_Stay, "") \
    TEXT(label_MainUnit_ProblemLoadingMaps, "") \
    TEXT(label_MainUnit_TheMessageCannotBeDisplayedNoValidGPSCoordinates, "") \
    TEXT(label_MainUnit_TheMessageCannotBeDisplayedNoValidControle, "") \
    TEXT(label_MainUnit_NotEnoughtInformation, "") \
    TEXT(label_MainUnit_MapsInit, "") \
    TEXT(label_AttentionIncommingAlarmsNotDisplayed, "") \
    TEXT(label_MainUnit_AlarmStatus, "") \
    TEXT(label_uEventsForm_Date, "") \
    TEXT(label_uEventsForm_INFO, "") \
    TEXT(label_uServerCommands_LogisticProfile, "") \
    TEXT(label_uServerCommands_SendingCommand, "") \
    TEXT(label_uServerCommands_SavingHistory, "") \
    TEXT(label_uServerCommands_LoadingFile, "") \
    TEXT(label_uServerCommands_Retrace, "") \
    TEXT(label_uServerCommands_SendingCommandToEnterDataMode, "") \
    TEXT(label_uServerCommands_SendingCommandToEnterVoiceMode, "") \
    TEXT(label_uServerCommands_RecalculatingFor, "") \
    TEXT(label_uServerCommands_ClearPathbookEvents, "") \
    TEXT(label_uServerCommands_TheCommandHasBeenSent, "") \
    TEXT(label_uServerCommands_RequestFor, "") \
    TEXT(label_uServerCommands_StatisticsFor, "") \
    TEXT(label_uServerCommands_EventsHistoryFor, "") \
    TEXT(label_uServerCommands_SendingCommandPleaseWait, "") \
    TEXT(label_uServerCommands_CheckingObjectStatus, "") \
    TEXT(label_uServerCommands_CurrentGPRSStatus, "") \
    TEXT(label_uServerCommands_RequestMadeBy, "") \
    TEXT(label_uServerCommands_SelectedUserIsInControlMode, "") \
    TEXT(label_uServerCommands_SearchingEvent, "") \
    TEXT(label_uServerCommands_SearchingForLastEventForThisObject, "") \
    TEXT(label_uServerCommands_ReceiptFor, "") \
    TEXT(label_logUnit_ShowLog, "") \
    TEXT(label_dialingUnit_Duration, "") \
    TEXT(label_uHistorySearch_PleaseWaitWhileLoadingTheHistory, "") \
    TEXT(label_uHistorySearch_PleaseWaitWhileLoadingLocalHistory, "") \
    TEXT(label_uHistorySearch_AreYouSureToRemoveHistoryFromServer, "") \
    TEXT(label_uHistorySearch_DeletingFromServerProblem_NewTry, "") \
    TEXT(label_HistoryForm_HistoryFor, "") \
    TEXT(label_HistoryForm_RegNumber, "") \
    TEXT(label_HistoryForm_QuestionAboutHistory, "") \
    TEXT(label_HistoryForm_PleaseWait, "") \
    TEXT(label_HistoryForm_DownloadingFor, "") \
    TEXT(label_HistoryForm_NoRequestFromUser, "") \
    TEXT(label_HistoryForm_TooLongSession, "") \
    TEXT(label_DataCallUnit_Observation, "") \
    TEXT(label_DataCallUnit_ConnectionProblem, "") \
    TEXT(label_DataCallUnit_Visibility, "") \
    TEXT(label_DataCallUnit_Address, "") \
    TEXT(label_DataCallUnit_RenewConnection, "") \
    TEXT(label_DataCallUnit_NoDataFor30Seconds_RenewConnection, "") \
    TEXT(label_uGPRS_ShowGPRSWindow, "") \
    TEXT(label_uGPRS_LoadingUsersIntoGPRS, "") \
    TEXT(label_uGPRS_HideGPRSWindow, "") \
    TEXT(label_uGPRS_LoadingLastEventsFromGPRS, "") \
    TEXT(label_uGPRS_AreYouReallyWantToStopGPRSSessionForAllLookingUsers, "") \
    TEXT(label_frameMapHistory_DoesntReport, "") \
    TEXT(label_frameMapHistory_Unknown, "") \
    TEXT(label_PDHU_LoadingInformation, "") \
    TEXT(label_PDHU_ShowHideLayers, "") \
    TEXT(label_PDHU_LoadingDriversList, "") \
    TEXT(label_PDHU_LoadingDriversListProblem, "") \
    TEXT(label_PDHU_DriversListAnalyse, "") \
    TEXT(label_PDHU_EventsListIsFull, "") \
    TEXT(label_PDHU_ReportFor, "") \
    TEXT(label_PDHU_EventsAnalyse, "") \
    TEXT(label_PDHU_Consumption, "") \
    TEXT(label_Total, "") \
    TEXT(label_PDHU_PlaceWork, "") \
    TEXT(label_PDHU_DrivingDistance, "") \
    TEXT(label_PDHU_Unidentified, "") \
    TEXT(label_PDHU_InTheObject, "") \
    TEXT(label_PDHU_NearTheObject, "") \
    TEXT(label_PDHU_TotalDistance, "") \
    TEXT(label_PDHU_ApproximateDistance, "") \
    TEXT(label_PDHU_ReportForDrivingFor, "") \
    TEXT(label_PDHU_ForPeriode, "") \
    TEXT(label_PDHU_Period, "") \
    TEXT(label_PDHU_PossibleProblemsTooMuchFuel, "") \
    TEXT(label_PDHU_PossibleProblemsSpeedProblem, "") \
    TEXT(label_PDHU_AtPlace, "") \
    TEXT(label_PDHU_begin, "") \
    TEXT(label_PDHU_Details, "") \
    TEXT(label_PDHU_Distance, "") \
    TEXT(label_PDHU_beginning, "") \
    TEXT(label_PDHU_start, "") \
    TEXT(label_PDHU_stop, "") \
    TEXT(label_PDHU_end, "") \
    TEXT(label_PDHU_NewDay, "") \
    TEXT(label_PDHU_DayEnd, "") \
    TEXT(label_PDHU_Unknown, "") \
    TEXT(label_PDHU_InMovement, "") \
    TEXT(label_PDHU_LeaveObject, "") \
    TEXT(label_PDHU_EnterObject, "") \
    TEXT(label_PDHU_LeaveCity, "") \
    TEXT(label_PDHU_EnterCity, "") \
    TEXT(label_PDHU_MapCenter, "") \
    TEXT(label_PDHU_FindAddress, "") \
    TEXT(label_PDHU_GoogleEarth, "") \
    TEXT(label_PDHU_GoogleEarthNeedInstall, "") \
    TEXT(label_PDHU_ForPeriod, "") \
    TEXT(label_PDHU_WorkingTime, "") \
    TEXT(label_PDHU_SelEventLayer, "") \
    TEXT(label_PDHU_stopsLayerName, "") \
    TEXT(label_PDHU_inPlaceLayer, "") \
    TEXT(label_PDHU_maxSpeed, "") \
    TEXT(label_PDHU_maxSpeedInCity, "") \
    TEXT(label_PDHU_maxSpeedOutCity, "") \
    TEXT(label_PDHU_NoInfo, "") \
    TEXT(label_PDHU_NoMovement, "") \
    TEXT(label_PDHU_NoEngineWork, "") \
    TEXT(label_PDHU_HigherSpeed, "") \
    TEXT(label_PDHU_LowerSpeed, "") \
    TEXT(label_FUELEDIT_AreYouShure, "") \
    TEXT(label_FUELEDIT_IncorrectFuelValue, "") \
    TEXT(label_netCommunications_Waiting, "") \
    TEXT(label_netCommunications_Online, "") \
    TEXT(label_netCommunications_Offline, "") \
    TEXT(label_netCommunications_Disconnect, "") \
    TEXT(label_netCommunications_Unknown, "") \
    TEXT(label_netCommunications_LoadingInfoForObject, "") \
    TEXT(label_netCommunications_SavingLoadedInfo, "") \
    TEXT(label_netCommunications_LoadingInfoAboutTheControls, "") \
    TEXT(label_netCommunications_LoadingPhoneBook, "") \
    TEXT(label_netCommunications_LoadingInfoAbountNearObjects, "") \
    TEXT(label_netCommunications_LoadingFullInfoForUsers, "") \
    TEXT(label_phoneUnit_ConnectionCannotBeEstablished_NoFreeModems, "") \
    TEXT(label_FileUploadUnit_LoadingFileFor, "") \
    TEXT(label_FileUploadUnit_ProgrammingForSuccess, "") \
    TEXT(label_SoftwareUpdaterUnit_Downloading, "") \
    TEXT(label_SoftwareUpdaterUnit_ProblemWhileDeleting_TheProgramWillTerminate, "") \
    TEXT(label_SoftwareUpadterUnit_CheckingForNewVersion, "") \
    TEXT(label_SoftwareUpadterUnit_NoNewVersion, "") \
    TEXT(label_SoftwareUpadterUnit_CannotCreateFolder, "") \
    TEXT(label_SoftwareUpadterUnit_CannotDownloadFile, "") \
    TEXT(label_SoftwareUpadterUnit_CannotRemoveFileFolder, "") \
    TEXT(label_SoftwareUpadterUnit_MapsAreUpdated, "") \
    TEXT(label_SoftwareUpadterUnit_WaitUntilUpdateCurrent, "") \
    TEXT(label_uStaticBook_LoadingInfoAboutTheSelectedInterval, "") \
    TEXT(label_uStaticBook_NoInformation, "") \
    TEXT(label_uStaticBook_HowManyDaysIsTheSelectedEvent, "") \
    TEXT(label_uStaticBook_EnterInterval, "") \
    TEXT(label_uStaticBook_elpased_service, "") \
    TEXT(label_uStaticBook_expired_service, "") \
    TEXT(label_uStaticBook_error_interval_start_end, "") \
    TEXT(label_uStaticBook_error_small_interval, "") \
    TEXT(label_uPwChangeForm_PleaseEnterYourOldPasswordCorrectly, "") \
    TEXT(label_uPwChangeForm_MinimalLength, "") \
    TEXT(label_uPwChangeForm_PleaseEnterYourNewPasswordCorrectly, "") \
    TEXT(label_uPwChangeForm_YourPasswordHasBeenChanged, "") \
    TEXT(label_uPwChangeForm_ProblemWhileChangingThePassword, "") \
    TEXT(label_uMemDumpForm_MemDumpFor, "") \
    TEXT(label_uMemDumpForm_NoMoreInfo, "") \
    TEXT(label_uMemDumpForm_Question, "") \
    TEXT(label_uMemDumpForm_PleaseEnterValidValues_StartEndPage, "") \
    TEXT(label_uMemDumpForm_QuestionAboutHistory, "") \
    TEXT(label_uMemDumpForm_LoadingPage, "") \
    TEXT(label_uHexView_ErrorWhileSavingInfo, "") \
    TEXT(label_uHexView_InfoHasBeenSuccessfullSaved, "") \
    TEXT(label_uHexView_IncorrectUID, "") \
    TEXT(label_uHexView_WithChecheckSum, "") \
    TEXT(label_uEditHistoryEvent_ThereAreChanges_Save, "") \
    TEXT(label_uEditHistoryEvent_DataSaved, "") \
    TEXT(label_uOptionsWND_WhereLoadMaps, "") \
    TEXT(label_uOptionsWND_WhereLoadHistory, "") \
    TEXT(label_uLogProfile_PleaseWaitLoadingDrivers, "") \
    TEXT(label_uLogProfile_PleaseWaitLoadingRemotes, "") \
    TEXT(label_uLogProfile_PleaseWaitLocalLoadingDrivers, "") \
    TEXT(label_uLogProfile_DriversInfoCannotBeLoaded, "") \
    TEXT(label_uLogProfile_PleaseWaitLoadingServiceVars, "") \
    TEXT(label_uLogProfile_RemoveServiceVarsConfirm, "") \
    TEXT(label_uLogProfile_PleaseEnterValue, "") \
    TEXT(label_uLogProfile_serv_or, "") \
    TEXT(label_uLogProfile_serv_date, "") \
    TEXT(label_uLogProfile_serv_path, "") \
    TEXT(label_uLogProfile_serv_before, "") \
    TEXT(label_uLogProfile_serv_warning, "") \
    TEXT(label_uLogProfile_serv_engtime, "") \
    TEXT(label_uLogProfile_serv_kmmeter, "") \
    TEXT(label_uLogProfile_SaveChangeds, "") \
    TEXT(label_uLogProfile_ServItems, "") \
    TEXT(label_uLogProfile_PleaseWaitLoadingTermoSens, "") \
    TEXT(label_uLogProfile_PleaseWaitLocalLoadingTermoSens, "") \
    TEXT(label_uLogProfile_TermoSensInfoCannotBeLoaded, "") \
    TEXT(label_uLocalSavedHistoryDlg_LocallySavedHistoryes, "") \
    TEXT(label_uTrackEdit_PleaseWaitLoadingRoutes, "") \
    TEXT(label_uTrackEdit_PleaseWaitLocallyLoadingRoutes, "") \
    TEXT(label_uTrackEdit_RoutesInGroup, "") \
    TEXT(label_uTrackEdit_AreYouSureToRemoveRoute, "") \
    TEXT(label_uTrackEdit_DeletingRoute, "") \
    TEXT(label_uTrackEdit_NoSelectedRoute, "") \
    TEXT(label_uTrackEdit_LoadingRouteInfo, "") \
    TEXT(label_uTrackEdit_SavingInfoToServer, "") \
    TEXT(label_uTrackEdit_LoadTrack, "") \
    TEXT(label_uTrackEdit_PleaseSelectCategory, "") \
    TEXT(label_uTrackEdit_TooMuchObjectsWillSeparate, "") \
    TEXT(label_uTrackEdit_TooMuchObjectsOptWork20, "") \
    TEXT(label_uTrackEdit_ChangingTheCategoryWillClearMobileObjects, "") \
    TEXT(label_uTrackEdit_FormCaption, "") \
    TEXT(label_uTrackEdit_FormCaption_New, "") \
    TEXT(label_uTrackEdit_FormCaption_Edit, "") \
    TEXT(label_uSchedule_NoRoutesInSelectedGroup, "") \
    TEXT(label_uSchedule_PleaseWaitLocalLoadingSchedules, "") \
    TEXT(label_uSchedule_NewSchedule, "") \
    TEXT(label_uSchedule_AreYouSureToRemoveSelectedSchedule, "") \
    TEXT(label_uSchedule_DeletingScheduleFromServer, "") \
    TEXT(label_uSchedule_ApplyForSelected, "") \
    TEXT(label_uScheduleProperties_PleaseSelectRoute, "") \
    TEXT(label_uScheduleProperties_PleaseSelectSignal, "") \
    TEXT(label_uScheduleProperties_PleaseEnterValidDate, "") \
    TEXT(label_uDT_ProblemWithDate, "") \
    TEXT(label_GroupReportForm_Caption, "") \
    TEXT(label_GroupReportForm_SelectAnyUser, "") \
    TEXT(label_GroupReportForm_NoRecordsFound, "") \
    TEXT(label_uHistoryTrackSearch_LeaveObject, "") \
    TEXT(label_uHistoryTrackSearch_EnterObject, "") \
    TEXT(label_EhGridSetup_DefaultOrNot, "") \
    TEXT(label_TheUserHasNoGPS, "") \
    TEXT(label_MainFormClosing, "") \
    TEXT(label_TrackDetailedReportLN1, "") \
    TEXT(label_TrackDetailedReportLN2, "") \
    TEXT(label_TrackSumarenReportLN1, "") \
    TEXT(label_TrackDetailedNoTime, "") \
    TEXT(label_TrackDetailedMoreThan, "") \
    TEXT(label_YES, "") \
    TEXT(label_NO, "") \
    TEXT(label_QuitApplicationQuestion, "") \
    TEXT(label_PLF_LoadingAddresses, "") \
    TEXT(label_PLF_LoadingDistances, "") \
    TEXT(label_PLF_ZeroResult, "") \
    TEXT(label_PleaseSelectAnObject, "") \
    TEXT(label_uSmsForm_ALL, "") \
    TEXT(label_uSmsForm_EnterField, "") \
    TEXT(label_uServerReportForm_MarkForAllFromUser, "") \
    TEXT(label_message_SearchingInfo, "") \
    TEXT(label_message_SavingInfo, "") \
    TEXT(label_message_InterpretInfo, "") \
    TEXT(label_message_ProblemLoadingInfo, "") \
    TEXT(label_message_ProblemSavingInfo, "") \
    TEXT(label_message_ProblemInterpretInfo, "") \
    TEXT(label_message_DoYouWantNewTry, "") \
    TEXT(label_message_ProcessSuccess, "") \
    TEXT(label_message_ProcessError, "") \
    TEXT(label_LoadingVisibleFieladsInfo, "") \
    TEXT(label_STATB_Distance, "") \
    TEXT(label_STATB_DistGPS, "") \
    TEXT(label_STATB_DistComputer, "") \
    TEXT(label_STATB_DistInCity, "") \
    TEXT(label_STATB_DistOutOfCity, "") \
    TEXT(label_STATB_Time, "") \
    TEXT(label_STATB_WorkTime, "") \
    TEXT(label_STATB_Engine, "") \
    TEXT(label_STATB_EngCanbus, "") \
    TEXT(label_STATB_ArmTime, "") \
    TEXT(label_STATB_Dig2Time, "") \
    TEXT(label_STATB_InMovement, "") \
    TEXT(label_STATB_Tamper, "") \
    TEXT(label_STATB_FuelCanbus, "") \
    TEXT(label_STATB_FuelFillDoc, "") \
    TEXT(label_STATB_FuelProgn, "") \
    TEXT(label_STATB_FuelFill, "") \
    TEXT(label_STATB_FuelSpad, "") \
    TEXT(label_STATB_FuelRazh, "") \
    TEXT(label_STATB_FuelOrient, "") \
    TEXT(label_STATB_FuelFill2, "") \
    TEXT(label_STATB_FuelSpad2, "") \
    TEXT(label_STATB_NotFinishedDay, "") \
    TEXT(label_UPOS_AtDate, "") \
    TEXT(label_DRF_RealyWantToRemoveObject, "") \
    TEXT(label_DRF_RealyWantToSave, "") \
    TEXT(label_GUOF_RealyWantToSave, "") \
    TEXT(label_GUOF_NewPosition, "") \
    TEXT(label_GPATHB_WaitForNext, "") \
    TEXT(label_CUSTUPL_UnknownUsers, "") \
    TEXT(label_CUSTUPL_UnknownDates, "") \
    TEXT(label_CUSTUPL_MissingField, "") \
    TEXT(label_CUSTUPL_FileExists, "") \
    TEXT(label_CUSTUPL_CheckingForFile, "") \
    TEXT(label_CUSTUPL_LoadingValuesList, "") \
    TEXT(label_CUSTUPL_InfoIsNotLoadedClose, "") \
    TEXT(label_NMF_LoadingConversations, "") \
    TEXT(label_NMF_DoYouWantToSend, "") \
    TEXT(label_DIGIN_LoadingGroupedReport, "")
// clang-format on
