/*
 * Looks up a fixed table of English interface words and gives back the matching text in one of
 * four other languages. Translate finds the row by the exact English text and the column by the
 * position of the language name in kLanguages, so that list and the texts in each row must keep
 * the same order. "Eng" has no column and leaves by the same way as an unknown language, with the
 * English text.
 */
#include "words.h"

#include <array>

namespace painter {

namespace {

struct Word {
    const char* english;
    std::array<const char*, 4> others;  // Kor, Spain, German, French
};

// UTF-8 text.
constexpr Word kWords[] = {
    {"Address Book", {"주소록", "Libreta de direcciones", "Adressbuch", "Carnet d'adresses"}},
    {"Recording Settings", {"녹화 설정", "Ajustes de grabación", "Aufnahmeeinstellungen", "Paramètres d'enregistrement"}},
    {"Environment Settings", {"환경 설정", "Ajustes del entorno", "Umgebungseinstellungen", "Paramètres d'environnement"}},
    {"Search", {"검색", "Búsqueda", "Suche", "Recherche"}},
    {"Backup Search", {"백업 검색", "Buscar copia", "Sicherung suchen", "Recherche de sauvegarde"}},
    {"Playback", {"재생 제어", "Reproducción", "Wiedergabe", "Lecture"}},
    {"Capture", {"캡처", "Captura", "Schnappschuss", "Capture"}},
    {"Disk Space", {"디스크 공간", "Espacio en disco", "Speicherplatz", "Espace disque"}},
    {"Search Results", {"검색 결과", "Resultados", "Suchergebnisse", "Résultats"}},
    {"Backup", {"백업", "Copia de seguridad", "Sicherung", "Sauvegarde"}},
    {"File Search", {"파일 검색", "Buscar archivos", "Dateisuche", "Recherche de fichiers"}},
    {"DVR Channel List", {"DVR 채널 목록", "Lista de canales DVR", "DVR-Kanalliste", "Liste des canaux DVR"}},
    {"Setup", {"설정", "Configuración", "Einstellungen", "Configuration"}},
    {"Not connected", {"연결 안 됨", "Sin conexión", "Nicht verbunden", "Non connecté"}},
    {"Connecting...", {"연결 중...", "Conectando...", "Verbindung wird hergestellt...", "Connexion..."}},
    {"Connection failed", {"연결 실패", "Error de conexión", "Verbindung fehlgeschlagen", "Échec de la connexion"}},
    {"Video loss", {"영상 신호 없음", "Pérdida de vídeo", "Videosignal verloren", "Perte vidéo"}},
    {"No video", {"영상 없음", "Sin vídeo", "Kein Video", "Pas de vidéo"}},
};

constexpr std::array<const char*, 4> kLanguages = {"Kor", "Spain", "German", "French"};

}  // namespace

QString Translate(const QString& english, const QString& language) {
    for (const Word& word : kWords) {
        if (english != QLatin1String(word.english))
            continue;
        // For "Search" and "German" the match is at i = 2, and others[2] is "Suche".
        for (std::size_t i = 0; i < kLanguages.size(); ++i)
            if (language == QLatin1String(kLanguages[i]))
                return QString::fromUtf8(word.others[i]);
        // Each English word has one row, so no later row can match.
        break;
    }
    return english;
}

bool HasAllTranslations(const QString& english) {
    for (const Word& word : kWords)
        if (english == QLatin1String(word.english))
            return true;
    // An empty text has nothing to translate and counts as covered.
    return english.isEmpty();
}

}  // namespace painter
